// The environment and the Windows directory (native/process.cpp).
#include "platform/kernel.h"
#include "platform/windows/native/native.h"

namespace win {

const char* GetDOSEnvironment() {
    return native::Environment();
}

UINT GetWindowsDirectory(char* buffer, UINT size) {
    if (size == 0) return 0;
    buffer[0] = '\0';
    return static_cast<UINT>(native::WindowsFolder(buffer, size));
}

// A '~' means nothing special in a Windows path.
BOOL ExpandFolder(char*, UINT) {
    return TRUE;
}

} // namespace win
