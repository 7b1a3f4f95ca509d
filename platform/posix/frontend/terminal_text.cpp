// Characters as a terminal is sent them: the controls and the generated tables of terminal_text.h.
#include "platform/posix/frontend/terminal_text.h"

namespace win::terminal {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// True when c lies in one of the count packed ranges of table (a binary search).
bool InRanges(const uint32_t* table, unsigned count, uint32_t c) {
    unsigned low = 0, high = count;
    while (low < high) {
        unsigned middle = (low + high) / 2;
        uint32_t first = table[middle] >> 11;
        if (c < first) {
            high = middle;
        } else if (c > first + (table[middle] & 0x7FF)) {
            low = middle + 1;
        } else {
            return true;
        }
    }
    return false;
}

bool IsControl(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

uint32_t ShownCharacter(uint32_t c, bool unicode) {
    if (!unicode) return c < 0x80 && !IsControl(c) ? c : '?';
    if (IsControl(c) || c > 0x10FFFF || InRanges(tables::kReplaced, tables::kReplacedCount, c))
        return kReplacement;
    return c;
}

int CellWidth(uint32_t shown) {
    if (shown < 0x300) return 1;
    if (InRanges(tables::kZeroWidth, tables::kZeroWidthCount, shown)) return 0;
    return InRanges(tables::kWide, tables::kWideCount, shown) ? 2 : 1;
}

} // namespace win::terminal
