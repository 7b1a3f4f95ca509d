#include "platform/common/windows_names.h"

#include <cstring>

namespace win::common {

namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether name (length bytes) is text, in any case.
bool Is(const char* name, unsigned length, const char* text) {
    if (strlen(text) != length) return false;
    for (unsigned i = 0; i < length; ++i)
        if (Upper(name[i]) != text[i]) return false;
    return true;
}

// A digit of a COM or LPT device: 0 to 9, or ¹ ² ³ (C2 B9, C2 B2, C2 B3 in UTF-8).
bool IsPortDigit(const char* digit, unsigned length) {
    if (length == 1) return digit[0] >= '0' && digit[0] <= '9';
    return length == 2 && digit[0] == '\xC2' &&
           (digit[1] == '\xB9' || digit[1] == '\xB2' || digit[1] == '\xB3');
}

bool IsDeviceName(const char* name, unsigned length) {
    unsigned base = 0;
    while (base < length && name[base] != '.')
        ++base;
    while (base > 0 && name[base - 1] == ' ')
        --base;
    if (Is(name, base, "CON") || Is(name, base, "PRN") || Is(name, base, "AUX") ||
        Is(name, base, "NUL") || Is(name, base, "CONIN$") || Is(name, base, "CONOUT$"))
        return true;
    return base >= 4 && (Is(name, 3, "COM") || Is(name, 3, "LPT")) &&
           IsPortDigit(name + 3, base - 3);
}

} // namespace

unsigned MendWindowsName(char* name, unsigned length) {
    if (length == 1 && name[0] == '.') return length;
    for (unsigned i = 0; i < length; ++i)
        if (name[i] != '\0' && strchr("<>:\"|?*", name[i]) != nullptr) name[i] = '_';
    for (unsigned i = length; i > 0 && (name[i - 1] == '.' || name[i - 1] == ' '); --i)
        name[i - 1] = '_';
    if (!IsDeviceName(name, length)) return length;
    memmove(name + 1, name, length);
    name[0] = '_';
    return length + 1;
}

} // namespace win::common
