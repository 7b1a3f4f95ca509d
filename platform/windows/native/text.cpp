// Text at the Win32 boundary: the program's UTF-8 and Windows' UTF-16.
#include <cstring>

#include "platform/common/utf8.h"
#include "platform/windows/native/native.h"
#include "platform/windows/native/win32.h"

namespace native {

bool ToWide(const char* text, wchar_t* out, size_t size) {
    return MultiByteToWideChar(CP_UTF8, 0, text, -1, out, static_cast<int>(size)) > 0;
}

wchar_t* NewWide(const char* text) {
    int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    auto* wide = static_cast<wchar_t*>(LocalZeroed((units + 1) * sizeof(wchar_t)));
    if (wide != nullptr) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, units);
    return wide;
}

// A unit of a surrogate pair that stands alone is no character: it reads as U+FFFD.
long FromWide(const wchar_t* text, char* out, size_t size, bool cut) {
    if (size == 0) return -1;
    size_t length = 0;
    for (const wchar_t* p = text; *p != 0; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = win::utf8::kReplacement;
        char bytes[win::utf8::kLongestSequence];
        auto count = static_cast<size_t>(win::utf8::Encode(c, bytes));
        if (length + count + 1 > size) {
            if (!cut) return -1;
            break;
        }
        memcpy(out + length, bytes, count);
        length += count;
    }
    out[length] = '\0';
    return static_cast<long>(length);
}

size_t TextToUtf16(const char* text, uint16_t* out, size_t room) {
    static_assert(sizeof(wchar_t) == sizeof(uint16_t), "UTF-16 units");
    return ToWide(text, reinterpret_cast<wchar_t*>(out), room)
               ? wcslen(reinterpret_cast<wchar_t*>(out)) + 1
               : 0;
}

} // namespace native
