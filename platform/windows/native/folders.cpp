// The DOS find, folders and drives, by the file system's own calls; paths are OEM.
#include "platform/windows/native/native.h"
#include "platform/windows/native/win32.h"

namespace native {

namespace {

// The DOS error codes of the Win32 errors these calls meet.
unsigned DosError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return 2;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return 3;
    default:
        return 5; // access denied, as DOS reports a folder that exists or cannot be made
    }
}

} // namespace

bool FindEntry(const char* path, unsigned* attributes) {
    wchar_t wide[kWidePath];
    if (!ToWide(CP_OEMCP, path, wide, kWidePath)) return false;
    DWORD found = GetFileAttributesW(wide);
    if (found == INVALID_FILE_ATTRIBUTES) return false;
    *attributes = (found & FILE_ATTRIBUTE_DIRECTORY ? kFoundDirectory : 0) |
                  (found & FILE_ATTRIBUTE_HIDDEN ? kFoundHidden : 0) |
                  (found & FILE_ATTRIBUTE_SYSTEM ? kFoundSystem : 0);
    return true;
}

unsigned MakeFolder(const char* path) {
    wchar_t wide[kWidePath];
    if (!ToWide(CP_OEMCP, path, wide, kWidePath)) return 3;
    return CreateDirectoryW(wide, nullptr) ? 0 : DosError(GetLastError());
}

unsigned ChangeFolder(const char* path) {
    wchar_t wide[kWidePath];
    if (!ToWide(CP_OEMCP, path, wide, kWidePath)) return 3;
    return SetCurrentDirectoryW(wide) ? 0 : DosError(GetLastError());
}

// Win32 keeps a current folder per drive in the environment; changing to "X:" selects the drive
// with its own current folder, as DOS did. A drive that is not there changes nothing.
void SelectDrive(unsigned drive) {
    if (drive >= 26) return;
    wchar_t root[3] = {static_cast<wchar_t>(L'A' + drive), L':', 0};
    SetCurrentDirectoryW(root);
}

} // namespace native
