// Text in the built-in glyphs: one line of UTF-8, measured and drawn at the canvas's scale.
// Characters without a glyph are drawn from the server's font (fontGlyph) where it has them, else
// as the replacement character.
#pragma once

#include <cstdint>

#include "platform/posix/frontend/x11/canvas.h"

namespace win::frontend::x11 {

// A character's glyph in a font of the server's: rows of up to 16 columns, bit 0 the first
// column, drawn from the glyph's origin; advance 0 where the font has none.
constexpr int kFontGlyphHeight = 13;
struct FontGlyph {
    uint32_t character;
    int advance;
    uint16_t rows[kFontGlyphHeight];
};
// Set by the front end where the server has such a font: the glyph of c, or null.
extern const FontGlyph* (*fontGlyph)(uint32_t c);

// The unscaled height of a line and the height of the glyphs above the baseline.
int GlyphLineHeight();
// Width in unscaled pixels of length bytes of text.
int MeasureText(const char* text, int length);
// Draws the text with its top left at (x, y) in ink; the character that starts at byte underline
// (-1 for none) is underlined. Glyphs are scaled by the canvas's scale times magnify.
void DrawText(Canvas* canvas, int x, int y, const char* text, int length, uint8_t ink,
              int underline, int magnify = 1);

} // namespace win::frontend::x11
