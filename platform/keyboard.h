// Windows KEYBOARD operations: the OEM and ANSI character sets.
//
// On POSIX both character sets are UTF-8, as in the UTF-8 mode of current Windows, and the
// conversions copy bytes; they are still called where the program converts, for the Windows
// target, which converts for real.
#pragma once

#include "platform/win_types.h"

namespace win {

// Source and destination may be the same buffer.
void OemToAnsi(const char* source, char* destination);
void AnsiToOem(const char* source, char* destination);
void OemToAnsiBuff(const char* source, char* destination, UINT length);

} // namespace win
