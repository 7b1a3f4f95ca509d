// Text from the built-in glyphs: each glyph is kGlyphHeight rows of up to eight columns, drawn
// from its first column of ink and followed by the rest of its advance.
#include "platform/posix/frontend/x11/glyphs.h"

#include <bit>

#include "platform/common/utf8.h"
#include "platform/posix/frontend/x11/builtin_tables.h"

namespace win::frontend::x11 {
namespace {

unsigned GlyphOf(uint32_t c) {
    unsigned index = 0;
    for (const GlyphRun& run : kGlyphRuns) {
        if (c >= run.first && c - run.first < run.count) return index + (c - run.first);
        index += run.count;
    }
    return c == utf8::kReplacement ? kGlyphCount - 1 : GlyphOf(utf8::kReplacement);
}

const uint8_t* RowsOf(unsigned glyph) {
    return BuiltinTables() + kGlyphRowsOffset + glyph * kGlyphHeight;
}

// Where a glyph is drawn from and how far it advances: its first column of ink, and the ink's
// width and one blank column. A glyph without ink (a space) advances kBlankAdvance.
struct Spacing {
    int left, advance;
};
constexpr int kBlankAdvance = 3;

Spacing SpacingOf(unsigned glyph) {
    const uint8_t* rows = RowsOf(glyph);
    unsigned ink = 0;
    for (unsigned row = 0; row < kGlyphHeight; ++row)
        ink |= rows[row];
    if (ink == 0) return Spacing{0, kBlankAdvance};
    int left = std::countr_zero(ink);
    return Spacing{left, static_cast<int>(std::bit_width(ink)) - left + 1};
}

} // namespace

int GlyphLineHeight() {
    return kGlyphHeight;
}

int MeasureText(const char* text, int length) {
    int width = 0;
    for (const char* end = text + length; text < end;)
        width += SpacingOf(GlyphOf(utf8::Decode(text))).advance;
    return width;
}

void DrawText(Canvas* canvas, int x, int y, const char* text, int length, uint8_t ink,
              int underline, int magnify) {
    int size = canvas->scale * magnify;
    const char* start = text;
    const char* end = text + length;
    while (text < end) {
        bool underlined = text - start == underline;
        unsigned glyph = GlyphOf(utf8::Decode(text));
        Spacing spacing = SpacingOf(glyph);
        int advance = spacing.advance * size;
        const uint8_t* rows = RowsOf(glyph);
        for (unsigned row = 0; row < kGlyphHeight; ++row) {
            unsigned bits = rows[row] >> spacing.left;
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
