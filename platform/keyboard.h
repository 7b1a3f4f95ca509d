// Windows KEYBOARD operations: the OEM and ANSI character sets.
//
// On POSIX both character sets are UTF-8. They differ in one thing only: the OEM form, which goes
// to the MS-DOS services, separates paths with '\'; the ANSI form, which is shown on screen and
// handed to programs, separates them with '/'. So paths read naturally wherever a person sees them.
#pragma once

#include "platform/win_types.h"

namespace win {

// Source and destination may be the same buffer.
void OemToAnsi(const char* source, char* destination);
void AnsiToOem(const char* source, char* destination);
void OemToAnsiBuff(const char* source, char* destination, UINT length);

} // namespace win
