// Text in the built-in glyphs: one line of UTF-8, measured and drawn at the canvas's scale.
// Characters without a glyph are drawn as the replacement character.
#pragma once

#include <cstdint>

#include "platform/posix/frontend/x11/canvas.h"

namespace win::frontend::x11 {

// The unscaled height of a line and the height of the glyphs above the baseline.
int GlyphLineHeight();
// Width in unscaled pixels of length bytes of text.
int MeasureText(const char* text, int length);
// Draws the text with its top left at (x, y) in ink; the character that starts at byte underline
// (-1 for none) is underlined. Glyphs are scaled by the canvas's scale times magnify.
void DrawText(Canvas* canvas, int x, int y, const char* text, int length, uint8_t ink,
              int underline, int magnify = 1);

} // namespace win::frontend::x11
