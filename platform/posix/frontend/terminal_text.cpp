// Characters as a terminal is sent them: the controls and the generated tables of terminal_text.h.
#include "platform/posix/frontend/terminal_text.h"

namespace win::terminal {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

uint32_t ReadNumber(const uint8_t* table, unsigned& at) {
    uint32_t number = 0;
    for (int shift = 0;; shift += 7) {
        uint8_t byte = table[at++];
        number |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return number;
    }
}

// True when c lies in one of the ranges of table (size bytes), read in order.
bool InRanges(const uint8_t* table, unsigned size, uint32_t c) {
    uint32_t end = 0; // the first code point after the range before
    for (unsigned at = 0; at < size;) {
        uint32_t first = end + ReadNumber(table, at);
        uint32_t last = first + ReadNumber(table, at);
        if (c < first) return false;
        if (c <= last) return true;
        end = last + 1;
    }
    return false;
}

bool IsControl(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

uint32_t ShownCharacter(uint32_t c, bool unicode) {
    if (!unicode) return c < 0x80 && !IsControl(c) ? c : '?';
    if (IsControl(c) || c > 0x10FFFF || InRanges(tables::kReplaced, tables::kReplacedSize, c))
        return kReplacement;
    return c;
}

int CellWidth(uint32_t shown) {
    if (shown < 0x300) return 1;
    if (InRanges(tables::kZeroWidth, tables::kZeroWidthSize, shown)) return 0;
    return InRanges(tables::kWide, tables::kWideSize, shown) ? 2 : 1;
}

} // namespace win::terminal
