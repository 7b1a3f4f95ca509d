#include "platform/posix/runtime/plain_format.h"

#include <cstdint>
#include <cstring>

namespace tarvel::plain {

namespace {

// The text as it is made: bytes past the buffer are counted, not stored.
struct Output {
    char* buffer;
    size_t size;
    size_t length = 0;

    void Put(char c) {
        // The last byte stays free for the terminating zero. The sum is on the left because size -
        // 1 would wrap around for size 0.
        if (length + 1 < size) buffer[length] = c;
        ++length;
    }
    // A count of zero or less puts nothing, so callers may pass a padding that came out negative.
    void Repeat(char c, int count) {
        for (; count > 0; --count)
            Put(c);
    }
};

// One conversion's flags, width and precision.
struct Field {
    bool left = false, zero = false, plus = false, blank = false, alternate = false;
    int width = 0, precision = -1;
};

// A number's digits, most significant first, behind its sign and prefix, padded as its field says.
// (With # an octal number starts with a 0: leadingZero.)
void PutNumber(Output& out, const Field& field, uintmax_t value, unsigned base, bool upper,
               char sign, const char* prefix, bool leadingZero = false) {
    // Enough for 64 bits in octal, the longest case, which takes 22 digits.
    char digits[24];
    int count = 0;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits are gathered from the last to the first and put out in reverse below. Zero gathers
    // none; its "0" comes from the default precision of 1, and an explicit precision of 0 shows
    // nothing.
    while (value != 0) {
        digits[count++] = alphabet[value % base];
        value /= base;
    }
    int precision = field.precision < 0 ? 1 : field.precision;
    // One zero more than the digits, unless the precision already brings one: 8 in octal is "10",
    // so precision becomes 3 and "010" comes out. Zero has no digits and still gets a single 0.
    if (leadingZero && count >= precision) precision = count + 1;
    int zeros = precision > count ? precision - count : 0;
    int prefixLength = static_cast<int>(strlen(prefix)) + (sign != 0);
    int padding = field.width - prefixLength - zeros - count;
    // Zero padding goes between sign and digits, so it joins the precision's zeros instead of the
    // spaces: -42 with %05d has a padding of 2 and gives "-0042". A left flag or an explicit
    // precision turns it off.
    if (field.zero && !field.left && field.precision < 0) {
        zeros += padding > 0 ? padding : 0;
        padding = 0;
    }
    if (!field.left) out.Repeat(' ', padding);
    if (sign != 0) out.Put(sign);
    for (const char* p = prefix; *p != '\0'; ++p)
        out.Put(*p);
    out.Repeat('0', zeros);
    while (count > 0)
        out.Put(digits[--count]);
    if (field.left) out.Repeat(' ', padding);
}

void PutText(Output& out, const Field& field, const char* text) {
    if (text == nullptr) text = "(null)";
    size_t length = 0;
    while (text[length] != '\0' && (field.precision < 0 || length < size_t(field.precision)))
        ++length;
    int padding = field.width - static_cast<int>(length);
    if (!field.left) out.Repeat(' ', padding);
    for (size_t i = 0; i < length; ++i)
        out.Put(text[i]);
    if (field.left) out.Repeat(' ', padding);
}

// Leaves p behind the number. Without digits the value is 0, so "%.s" has precision 0 and shows no
// text.
int Number(const char*& p, va_list& arguments) {
    if (*p == '*') {
        ++p;
        return va_arg(arguments, int);
    }
    int value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + (*p++ - '0');
    return value;
}

} // namespace

int FormatText(char* buffer, size_t size, const char* format, va_list given) {
    va_list arguments; // a copy of its own, which the helpers can take by reference
    va_copy(arguments, given);
    Output out{buffer, size};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        Field field;
        for (;; ++p) {
            char flag = p[1];
            if (flag == '-')
                field.left = true;
            else if (flag == '0')
                field.zero = true;
            else if (flag == '+')
                field.plus = true;
            else if (flag == ' ')
                field.blank = true;
            else if (flag == '#')
                field.alternate = true;
            else
                break;
        }
        ++p;
        field.width = Number(p, arguments);
        if (field.width < 0) { // a negative width from * is a - flag
            field.left = true;
            field.width = -field.width;
        }
        if (*p == '.') {
            ++p;
            field.precision = Number(p, arguments);
            if (field.precision < 0) field.precision = -1;
        }
        // The length: how wide the argument is.
        int longs = 0, halves = 0;
        while (*p == 'h' || *p == 'l' || *p == 'j' || *p == 'z' || *p == 't') {
            if (*p == 'h')
                ++halves;
            else
                longs = *p == 'l' ? longs + 1 : 2;
            ++p;
        }
        char conversion = *p;
        if (conversion == '\0') break;
        switch (conversion) {
        case 'd':
        case 'i': {
            intmax_t value = longs >= 2   ? va_arg(arguments, long long)
                             : longs == 1 ? va_arg(arguments, long)
                                          : va_arg(arguments, int);
            if (halves == 1) value = static_cast<short>(value);
            if (halves >= 2) value = static_cast<signed char>(value); // NOLINT: %hhd's conversion
            char sign = value < 0 ? '-' : field.plus ? '+' : field.blank ? ' ' : 0;
            uintmax_t magnitude = value < 0 ? 0 - static_cast<uintmax_t>(value) : value;
            PutNumber(out, field, magnitude, 10, false, sign, "");
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uintmax_t value = longs >= 2   ? va_arg(arguments, unsigned long long)
                              : longs == 1 ? va_arg(arguments, unsigned long)
                                           : va_arg(arguments, unsigned);
            if (halves == 1) value = static_cast<unsigned short>(value);
            if (halves >= 2) value = static_cast<unsigned char>(value);
            unsigned base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
            const char* prefix = "";
            if (field.alternate && value != 0 && base == 16)
                prefix = conversion == 'x' ? "0x" : "0X";
            PutNumber(out, field, value, base, conversion == 'X', 0, prefix,
                      field.alternate && base == 8);
            break;
        }
        case 'p': {
            auto value = reinterpret_cast<uintptr_t>(va_arg(arguments, void*));
            PutNumber(out, field, value, 16, false, 0, "0x");
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(arguments, int));
            if (!field.left) out.Repeat(' ', field.width - 1);
            out.Put(c);
            if (field.left) out.Repeat(' ', field.width - 1);
            break;
        }
        case 's':
            PutText(out, field, va_arg(arguments, const char*));
            break;
        case 'a':
        case 'A':
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            (void)va_arg(arguments, double);
            PutText(out, field, "?");
            break;
        default: // %% and what is no conversion stand as written
            out.Put(conversion);
            break;
        }
    }
    va_end(arguments);
    if (size > 0) buffer[out.length < size ? out.length : size - 1] = '\0';
    return static_cast<int>(out.length);
}

} // namespace tarvel::plain
