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

// The Windows convention: %NAME% stands for the variable's value (a name that is not set stays as
// it is), and a leading "~\" or "~/", or a lone "~", for the user's profile folder.
BOOL ExpandFolder(char* folder, UINT size) {
    return native::ExpandFolder(folder, size) ? TRUE : FALSE;
}

} // namespace win
