// LoadLibrary and GetProcAddress. POSIX loads no Windows libraries; the one library the program
// asks for, the 3D-controls library, is built in: registering with it switches the window system
// to the beveled 3D look, and unregistering switches it back.
//
// TARVEL_SFX_NO_3D_CONTROLS set to a non-empty value makes the library absent, as on a system
// without it.
#include <cstdlib>

#include "platform/kernel.h"
#include "platform/posix/three_d_controls.h"

namespace win {

namespace {

constexpr UINT kFileNotFound = 2;
constexpr HINSTANCE kThreeDControlsModule = 0x3D3D;

bool threeDLook;

BOOL Ctl3dRegister(HINSTANCE) {
    threeDLook = true;
    return TRUE;
}

// Every dialog of the program takes the look once registered: there is nothing to subclass.
BOOL Ctl3dAutoSubclass(HINSTANCE) {
    return TRUE;
}

BOOL Ctl3dUnregister(HINSTANCE) {
    threeDLook = false;
    return TRUE;
}

bool IsThreeDControlsName(const char* name) {
    return lstrcmpi(name, "CTL3DV2.DLL") == 0 || lstrcmpi(name, "CTL3D.DLL") == 0;
}

} // namespace

bool posix::ThreeDLookRegistered() {
    return threeDLook;
}

HINSTANCE LoadLibrary(const char* name) {
    const char* absent = getenv("TARVEL_SFX_NO_3D_CONTROLS");
    if (absent != nullptr && absent[0] != '\0') return kFileNotFound;
    return IsThreeDControlsName(name) ? kThreeDControlsModule : kFileNotFound;
}

// Export names are matched without regard to case, as the 16-bit loader does.
FARPROC GetProcAddress(HINSTANCE module, const char* name) {
    if (module != kThreeDControlsModule) return nullptr;
    BOOL (*function)(HINSTANCE) = nullptr;
    if (lstrcmpi(name, "Ctl3dRegister") == 0) function = Ctl3dRegister;
    if (lstrcmpi(name, "Ctl3dAutoSubclass") == 0) function = Ctl3dAutoSubclass;
    if (lstrcmpi(name, "Ctl3dUnregister") == 0) function = Ctl3dUnregister;
    return reinterpret_cast<FARPROC>(function);
}

} // namespace win
