// OEM and ANSI are both UTF-8 inside the program on every target, as in the UTF-8 mode of current
// Windows, so every conversion copies the bytes as they stand. Text in the system's own code
// pages is converted where it enters: names in the archive as they are read, and on
// Windows everything else at the Win32 boundary, which speaks UTF-16.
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
