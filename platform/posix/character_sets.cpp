// OEM and ANSI are both UTF-8 here, so every conversion copies the bytes as they stand.
#include "platform/keyboard.h"

namespace win {

void OemToAnsi(const char* source, char* destination) {
    for (;; ++source, ++destination) {
        *destination = *source;
        if (*source == '\0') return;
    }
}

void AnsiToOem(const char* source, char* destination) {
    OemToAnsi(source, destination);
}

void OemToAnsiBuff(const char* source, char* destination, UINT length) {
    for (UINT i = 0; i < length; ++i)
        destination[i] = source[i];
}

} // namespace win
