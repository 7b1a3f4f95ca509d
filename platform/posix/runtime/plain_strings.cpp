/*
 * Searches text and reads integers from it, without allocating or keeping state. ParseLong builds
 * the magnitude unsigned, checks it against a limit chosen by the sign, and applies the sign last.
 */
#include "platform/posix/runtime/plain_strings.h"

#include <cerrno>
#include <climits>

namespace tarvel::plain {

const char* FindText(const char* text, const char* part) {
    for (;; ++text) {
        unsigned i = 0;
        // Cannot run past the end of text: its terminating zero differs from whatever is left of
        // part.
        while (part[i] != '\0' && text[i] == part[i])
            ++i;
        if (part[i] == '\0') return text;
        if (text[i] == '\0') return nullptr; // the rest of text is shorter than part
    }
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value of c as a digit, or 36 when it is none.
unsigned DigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A' + 10);
    // 36 is no digit in any base, so it ends the digit loop.
    return 36;
}

} // namespace

long ParseLong(const char* text, char** end, int base) {
    if (end != nullptr) *end = const_cast<char*>(text);
    if (base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return 0;
    }
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // "0x" counts as a prefix only when a hexadecimal digit follows; otherwise the 0 is the number.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    // The magnitude of LONG_MIN is one more than LONG_MAX, so negative numbers get the larger
    // limit.
    unsigned long limit = negative ? 0ul - static_cast<unsigned long>(LONG_MIN) : LONG_MAX;
    unsigned long value = 0;
    bool overflow = false, anyDigit = false;
    for (unsigned digit; (digit = DigitValue(*p)) < static_cast<unsigned>(base); ++p) {
        anyDigit = true;
        // Tested before multiplying, so value never wraps. With limit 9223372036854775807 and
        // value 922337203685477580 in base 10, a 7 still fits and an 8 does not. The loop goes on
        // after an overflow so that end lands behind all digits.
        if (value > (limit - digit) / static_cast<unsigned>(base))
            overflow = true;
        else
            value = value * static_cast<unsigned>(base) + digit;
    }
    if (!anyDigit) return 0;
    if (end != nullptr) *end = const_cast<char*>(p);
    if (overflow) {
        errno = ERANGE;
        return negative ? LONG_MIN : LONG_MAX;
    }
    return negative ? static_cast<long>(0ul - value) : static_cast<long>(value);
}

} // namespace tarvel::plain
