// The string functions of KERNEL and USER, bounded by their destination.
#include <cstdarg>
#include <cstdint>

#include "platform/kernel.h"

namespace win {

int lstrlen(const char* text) {
    int length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// Plain ASCII case folding, as lstrcmpi does for the texts this program compares.
int lstrcmpi(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Unsigned, so bytes from 0x80 up sort after ASCII whatever the signedness of char.
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == '\0') return 0;
    }
}

// The bound counts the terminator: "hello" with bound 4 becomes "hel".
char* lstrcpyn(char* destination, const char* source, size_t bound) {
    if (bound == 0) return destination;
    size_t i = 0;
    for (; i + 1 < bound && source[i] != '\0'; ++i)
        destination[i] = source[i];
    destination[i] = '\0';
    return destination;
}

// The bound is that of the whole destination, not of the space left: "ab" plus "cdef" with bound 5
// leaves 3 for the copy and gives "abcd". A destination with no terminator within the bound is
// left unchanged.
char* lstrcatn(char* destination, const char* source, size_t bound) {
    size_t length = 0;
    while (length < bound && destination[length] != '\0')
        ++length;
    if (length < bound) lstrcpyn(destination + length, source, bound - length);
    return destination;
}

namespace {

// Collects output and drops what does not fit. The length stays at most bound - 1, which keeps a
// place for the terminator; with bound 0 nothing is stored.
struct Sink {
    char* buffer;
    size_t bound;
    size_t length = 0;

    void Put(char c) {
        if (length + 1 < bound) buffer[length++] = c;
    }
};

void PutNumber(Sink& out, uint32_t value, unsigned base, bool negative, unsigned width, char pad,
               bool upper) {
    char digits[12];
    unsigned count = 0;
    // The digits come out lowest first, so they are stored in reverse and emitted from the end.
    // Testing after the first pass makes 0 print as "0".
    do {
        unsigned digit = value % base;
        digits[count++] =
            static_cast<char>(digit < 10 ? '0' + digit : (upper ? 'A' : 'a') + digit - 10);
        value /= base;
    } while (value != 0);
    unsigned shown = count + (negative ? 1 : 0);
    // The sign goes before zeros but after spaces: -5 in width 4 gives "-005" or "  -5".
    if (negative && pad == '0') out.Put('-');
    for (; shown < width; ++shown)
        out.Put(pad);
    if (negative && pad != '0') out.Put('-');
    while (count > 0)
        out.Put(digits[--count]);
}

} // namespace

// Returns the characters stored, not the length the full text would have had, so a cut result
// cannot be told from one that just fits.
int wvsprintfn(char* buffer, size_t bound, const char* format, va_list arguments) {
    Sink out{buffer, bound};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.Put('%');
            continue;
        }
        bool leftAlign = false;
        if (*p == '-') {
            leftAlign = true;
            ++p;
        }
        char pad = ' ';
        if (*p == '0') {
            pad = '0';
            ++p;
        }
        unsigned width = 0;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + static_cast<unsigned>(*p++ - '0');
        // As on Windows, int and long are both 32 bits wide here: 'l' changes nothing.
        if (*p == 'l') ++p;
        // Remembered so that left alignment can measure what this conversion wrote.
        size_t start = out.length;
        switch (*p) {
        case 's': {
            const char* text = va_arg(arguments, const char*);
            if (text == nullptr) text = "(null)";
            unsigned length = static_cast<unsigned>(lstrlen(text));
            if (!leftAlign)
                for (unsigned i = length; i < width; ++i)
                    out.Put(' ');
            while (*text != '\0')
                out.Put(*text++);
            break;
        }
        case 'c':
            out.Put(static_cast<char>(va_arg(arguments, int)));
            break;
        case 'd':
        case 'i': {
            int32_t value = va_arg(arguments, int32_t);
            // Negated as unsigned because -2147483648 has no positive int32_t; this way it yields
            // 2147483648.
            uint32_t magnitude =
                value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
            // Left alignment passes width 0, which turns off padding in front; the spaces are
            // added after the switch.
            PutNumber(out, magnitude, 10, value < 0, leftAlign ? 0 : width, pad, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t value = va_arg(arguments, uint32_t);
            PutNumber(out, value, *p == 'u' ? 10 : 16, false, leftAlign ? 0 : width, pad,
                      *p == 'X');
            break;
        }
        case '\0':
            // Steps back so that the loop's own increment lands on the terminator instead of
            // beyond it.
            --p; // a lone '%' at the end is dropped
            break;
        default:
            // An unknown conversion is copied with its '%' but without its flags and width, and
            // takes no argument.
            out.Put('%');
            out.Put(*p);
            break;
        }
        // "%-5d" with 42 writes 2 characters, then 3 spaces here.
        if (leftAlign)
            for (size_t shown = out.length - start; shown < width; ++shown)
                out.Put(' ');
    }
    if (bound > 0) buffer[out.length] = '\0';
    return static_cast<int>(out.length);
}

int wsprintfn(char* buffer, size_t bound, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int length = wvsprintfn(buffer, bound, format, arguments);
    va_end(arguments);
    return length;
}

} // namespace win
