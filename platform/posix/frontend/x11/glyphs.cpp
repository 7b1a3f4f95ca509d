// Text from the built-in glyphs: each glyph is kGlyphHeight rows of up to eight columns, drawn
// from its first column of ink and followed by the rest of its advance.
#include "platform/posix/frontend/x11/glyphs.h"

#include <bit>
#include <cstring>

#include "platform/common/utf8.h"
#include "platform/posix/frontend/x11/builtin_tables.h"

namespace win::frontend::x11 {
namespace {

constexpr unsigned kNoGlyph = ~0u;

unsigned GlyphOf(uint32_t c) {
    unsigned index = 0;
    for (const GlyphRun& run : kGlyphRuns) {
        if (c >= run.first && c - run.first < run.count) return index + (c - run.first);
        index += run.count;
    }
    return kNoGlyph;
}

// What is drawn for a character: rows of ink from its first column, and how far it advances. A
// built-in glyph without ink (a space) advances kBlankAdvance; the rest advance by their ink's
// width and one blank column.
struct Shape {
    uint16_t rows[kGlyphHeight];
    int advance;
};
constexpr int kBlankAdvance = 3;
static_assert(kGlyphHeight == kFontGlyphHeight);

Shape ShapeOf(uint32_t c) {
    Shape shape;
    unsigned glyph = GlyphOf(c);
    if (glyph == kNoGlyph) {
        const FontGlyph* font = fontGlyph != nullptr ? fontGlyph(c) : nullptr;
        if (font != nullptr) {
            memcpy(shape.rows, font->rows, sizeof shape.rows);
            shape.advance = font->advance;
            return shape;
        }
        glyph = kGlyphCount - 1; // the replacement character
    }
    const uint8_t* rows = BuiltinTables() + kGlyphRowsOffset + glyph * kGlyphHeight;
    unsigned ink = 0;
    for (unsigned row = 0; row < kGlyphHeight; ++row)
        ink |= rows[row];
    int left = ink != 0 ? std::countr_zero(ink) : 0;
    for (unsigned row = 0; row < kGlyphHeight; ++row)
        shape.rows[row] = static_cast<uint16_t>(rows[row] >> left);
    shape.advance = ink != 0 ? static_cast<int>(std::bit_width(ink)) - left + 1 : kBlankAdvance;
    return shape;
}

} // namespace

int GlyphLineHeight() {
    return kGlyphHeight;
}

const FontGlyph* (*fontGlyph)(uint32_t c);

int MeasureText(const char* text, int length) {
    int width = 0;
    for (const char* end = text + length; text < end;)
        width += ShapeOf(utf8::Decode(text)).advance;
    return width;
}

void DrawText(Canvas* canvas, int x, int y, const char* text, int length, uint8_t ink,
              int underline, int magnify) {
    int size = canvas->scale * magnify;
    const char* start = text;
    const char* end = text + length;
    while (text < end) {
        bool underlined = text - start == underline;
        Shape shape = ShapeOf(utf8::Decode(text));
        int advance = shape.advance * size;
        for (unsigned row = 0; row < kGlyphHeight; ++row) {
            unsigned bits = shape.rows[row];
            for (int column = 0; bits != 0; ++column, bits >>= 1) {
                if (!(bits & 1)) continue;
                int left = x + column * size, top = y + static_cast<int>(row) * size;
                FillBox(canvas, Box{left, top, left + size, top + size}, ink);
            }
        }
        if (underlined) {
            int line = y + (kGlyphAscent + 1) * size;
            FillBox(canvas, Box{x, line, x + advance - size, line + size}, ink);
        }
        x += advance;
    }
}

} // namespace win::frontend::x11
