// Windows KEYBOARD operations: the OEM and ANSI character sets.
//
// Inside the program both character sets are UTF-8 on every target, as in the UTF-8 mode of
// current Windows, and the conversions copy bytes; they are still called where the program
// converts. Text in the system's own code pages becomes UTF-8 where it enters the program.
#pragma once

#include "platform/win_types.h"

namespace win {

// Source and destination may be the same buffer.
void OemToAnsi(const char* source, char* destination);
void AnsiToOem(const char* source, char* destination);
void OemToAnsiBuff(const char* source, char* destination, UINT length);

} // namespace win
