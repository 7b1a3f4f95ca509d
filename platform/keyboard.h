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

// Not a Windows 3.x call: turns an entry name that its archive holds in the OEM code page (code
// page 437, the original PC's; the archive did not mark it as UTF-8) into the program's UTF-8, in
// place, in a buffer of size bytes. On Windows every such name is converted, as Windows reads
// them; on POSIX only one that is not UTF-8 already, since the tools there write UTF-8 without
// marking it. FALSE, with name as it was, when the result would not fit.
BOOL OemNameToText(char* name, UINT size);

} // namespace win
