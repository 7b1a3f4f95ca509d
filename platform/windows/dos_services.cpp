// The MS-DOS services over the Win32 file system (native/folders.cpp, native/files.cpp).
#include "platform/dos.h"
#include "platform/kernel.h"
#include "platform/windows/native/native.h"

namespace win {

namespace {

constexpr WORD kFileNotFound = 2;
constexpr WORD kNoMoreFiles = 18;

} // namespace

// The area is not filled: the program only asks whether an entry exists.
void Int21SetDta(void* /*area*/) {}

WORD Int21FindFirst(const char* path, WORD attributes) {
    unsigned found = 0;
    if (!native::FindEntry(path, &found)) return kFileNotFound;
    // An entry with an attribute the mask does not name is not found, as DOS does it.
    unsigned special = found & (DOS_ATTR_DIRECTORY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM);
    return (special & ~attributes) != 0 ? kNoMoreFiles : 0;
}

WORD Int21MakeDir(const char* path) {
    return static_cast<WORD>(native::MakeFolder(path));
}

void Int21SelectDrive(BYTE drive) {
    native::SelectDrive(drive);
}

WORD Int21ChangeDir(const char* path) {
    return static_cast<WORD>(native::ChangeFolder(path));
}

WORD Int21SetFileDateTime(HFILE file, WORD date, WORD time) {
    FILETIME local, universal;
    return DosDateTimeToFileTime(date, time, &local) &&
                   LocalFileTimeToFileTime(&local, &universal) &&
                   SetFileTime(file, nullptr, nullptr, &universal)
               ? 0
               : 5;
}

} // namespace win
