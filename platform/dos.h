// The MS-DOS services of interrupt 21h that the program calls. Each returns 0 when the carry flag
// would be clear, otherwise the DOS error code (2 file not found, 3 path not found, 5 access
// denied, 18 no more files). Paths are OEM, in the platform's form (platform/paths.h).
#pragma once

#include "platform/win_types.h"

namespace win {

constexpr WORD DOS_ATTR_HIDDEN = 0x02;
constexpr WORD DOS_ATTR_SYSTEM = 0x04;
constexpr WORD DOS_ATTR_DIRECTORY = 0x10;

// Function 1Ah: the disk transfer area that find first fills (at least 43 bytes).
void Int21SetDta(void* area);
// Function 4Eh: finds the first entry matching path and the attribute mask. Plain files always
// match; directories, hidden and system entries only when the mask has their bits.
WORD Int21FindFirst(const char* path, WORD attributes);
// Function 39h.
WORD Int21MakeDir(const char* path);
// Function 0Eh: 0 = A. POSIX has no drives; the call does nothing.
void Int21SelectDrive(BYTE drive);
// Function 3Bh.
WORD Int21ChangeDir(const char* path);
// Function 5701h: packed DOS date and time, local time.
WORD Int21SetFileDateTime(HFILE file, WORD date, WORD time);

} // namespace win
