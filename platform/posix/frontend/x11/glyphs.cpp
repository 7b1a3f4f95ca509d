// Text from the built-in glyphs: each glyph is kGlyphHeight rows of up to eight columns, drawn
// from its first column of ink and followed by the rest of its advance.
#include "platform/posix/frontend/x11/glyphs.h"

#include "platform/posix/frontend/x11/builtin_tables.h"

namespace win::frontend::x11 {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// FIXME: the shared UTF-8 reader should replace this one once the window system has it.
uint32_t NextCharacter(const char*& p, const char* end) {
    uint8_t lead = static_cast<uint8_t>(*p++);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0) return kReplacement;
    uint32_t c = lead & (0x3F >> extra);
    while (extra-- > 0) {
        if (p == end || (static_cast<uint8_t>(*p) & 0xC0) != 0x80) return kReplacement;
        c = c << 6 | (static_cast<uint8_t>(*p++) & 0x3F);
    }
    return c;
}

unsigned GlyphOf(uint32_t c) {
    unsigned index = 0;
    for (const GlyphRun& run : kGlyphRuns) {
        if (c >= run.first && c - run.first < run.count) return index + (c - run.first);
        index += run.count;
    }
    return c == kReplacement ? kGlyphCount - 1 : GlyphOf(kReplacement);
}

uint8_t Spacing(unsigned glyph) {
    return BuiltinTables()[kSpacingsOffset + glyph];
}

} // namespace

int GlyphLineHeight() {
    return kGlyphHeight;
}

int MeasureText(const char* text, int length) {
    int width = 0;
    const char* end = text + length;
    while (text < end)
        width += Spacing(GlyphOf(NextCharacter(text, end))) & 0x0F;
    return width;
}

void DrawText(Canvas* canvas, int x, int y, const char* text, int length, uint8_t ink,
              int underline, int magnify) {
    int size = canvas->scale * magnify;
    const char* start = text;
    const char* end = text + length;
    while (text < end) {
        bool underlined = text - start == underline;
        unsigned glyph = GlyphOf(NextCharacter(text, end));
        uint8_t spacing = Spacing(glyph);
        int advance = (spacing & 0x0F) * size;
        const uint8_t* rows = BuiltinTables() + kGlyphRowsOffset + glyph * kGlyphHeight;
        for (unsigned row = 0; row < kGlyphHeight; ++row) {
            unsigned bits = rows[row] >> (spacing >> 4);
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
