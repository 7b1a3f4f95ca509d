// OEM and ANSI are both UTF-8 here; only the path separator differs (see keyboard.h).
#include "platform/keyboard.h"

namespace win {

namespace {

void Copy(const char* source, char* destination, char from, char to) {
    for (;; ++source, ++destination) {
        char c = *source;
        *destination = c == from ? to : c;
        if (c == '\0') return;
    }
}

} // namespace

void OemToAnsi(const char* source, char* destination) {
    Copy(source, destination, '\\', '/');
}

void AnsiToOem(const char* source, char* destination) {
    Copy(source, destination, '/', '\\');
}

void OemToAnsiBuff(const char* source, char* destination, UINT length) {
    for (UINT i = 0; i < length; ++i)
        destination[i] = source[i] == '\\' ? '/' : source[i];
}

} // namespace win
