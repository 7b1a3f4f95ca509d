// The optional 3D-controls library: on before the dialog, off after it, never freed.
#include "platform/kernel.h"
#include "ui/main_dialog.h"

namespace sfx {

namespace {

using Ctl3dProc = win::BOOL (*)(win::HINSTANCE);

win::HINSTANCE ctl3dLibrary;
int16_t ctl3dActive;
Ctl3dProc ctl3dUnregisterProc;

Ctl3dProc Export(win::HINSTANCE library, const char* name) {
    return reinterpret_cast<Ctl3dProc>(win::GetProcAddress(library, name));
}

} // namespace

// A missing library, or one without all three exports, leaves the controls plain and says nothing.
void Use3dControls(int enable, win::HINSTANCE instance) {
    if (enable == 0) {
        if (ctl3dActive != 0) ctl3dUnregisterProc(instance);
        return;
    }
    ctl3dLibrary = win::LoadLibrary("CTL3DV2.DLL");
    if (ctl3dLibrary < 32) ctl3dLibrary = win::LoadLibrary("CTL3D.DLL");
    if (ctl3dLibrary < 32) return;
    Ctl3dProc autoSubclass = Export(ctl3dLibrary, "Ctl3dAutoSubclass");
    Ctl3dProc registerProc = Export(ctl3dLibrary, "Ctl3dRegister");
    ctl3dUnregisterProc = Export(ctl3dLibrary, "Ctl3dUnregister");
    if (autoSubclass != nullptr && registerProc != nullptr && ctl3dUnregisterProc != nullptr) {
        ctl3dActive = 1;
        registerProc(instance);
        autoSubclass(instance);
    } else {
        ctl3dLibrary = 0; // left loaded: the program never frees it
    }
}

} // namespace sfx
