// LoadLibrary and GetProcAddress. The one library the program asks for, the 3D-controls library,
// is built in: its 3D look is today's visual styles, so registering activates the program's
// common-controls manifest for the windows made from then on, and unregistering deactivates it.
#include "platform/kernel.h"
#include "platform/windows/native/native.h"

namespace win {

namespace {

constexpr UINT kFileNotFound = 2;
constexpr HINSTANCE kThreeDControlsModule = 0x3D3D;

BOOL Ctl3dRegister(HINSTANCE) {
    return native::ActivateVisualStyles() ? TRUE : FALSE;
}

// Every window made while the styles are active takes them: there is nothing to subclass.
BOOL Ctl3dAutoSubclass(HINSTANCE) {
    return TRUE;
}

BOOL Ctl3dUnregister(HINSTANCE) {
    native::DeactivateVisualStyles();
    return TRUE;
}

} // namespace

void LoadLibrariesFromSystemOnly() {
    native::SearchSystemFolderOnly();
}

// Other libraries are not loaded: no 16-bit library would serve a 64-bit program.
HINSTANCE LoadLibrary(const char* name) {
    bool threeD = lstrcmpi(name, "CTL3DV2.DLL") == 0 || lstrcmpi(name, "CTL3D.DLL") == 0;
    return threeD ? kThreeDControlsModule : kFileNotFound;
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
