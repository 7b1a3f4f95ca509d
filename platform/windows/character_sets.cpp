// The OEM and ANSI character sets are the console and the ANSI code pages, converted for real.
#include "platform/keyboard.h"
#include "platform/windows/native/native.h"

namespace win {

void OemToAnsi(const char* source, char* destination) {
    native::OemTextToAnsi(source, destination, -1);
}

void AnsiToOem(const char* source, char* destination) {
    native::AnsiTextToOem(source, destination, -1);
}

void OemToAnsiBuff(const char* source, char* destination, UINT length) {
    native::OemTextToAnsi(source, destination, length);
}

} // namespace win
