// DialogBoxIndirect: the Windows 3.x template becomes a Win32 one, the dialog a real dialog run
// by a modal loop of our own (native/dialogs.cpp), and its messages reach the program's dialog
// procedure in their Windows 3.x shapes.
#include "platform/frontend/frontend.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/windows/handles.h"
#include "platform/windows/messages.h"
#include "platform/windows/native/native_user.h"
#include "platform/windows/script_link.h"
#include "platform/windows/win32_template.h"

namespace win {

using windows::ToNative;
using windows::ToProgram;

namespace {

constexpr int kMaxNesting = 4;

// The program's procedure of each dialog being made or run, innermost last.
struct Running {
    native::Handle dialog;
    DLGPROC procedure;
};
Running running[kMaxNesting];
int runningCount;
DLGPROC procedureBeingMade;

DLGPROC ProcedureOf(native::Handle dialog) {
    for (int i = runningCount - 1; i >= 0; --i)
        if (running[i].dialog == dialog) return running[i].procedure;
    return procedureBeingMade;
}

intptr_t Relay(native::Handle dialog, unsigned message, native::WParam wParam,
               native::LParam lParam) {
    DLGPROC procedure = ProcedureOf(dialog);
    if (procedure == nullptr) return 0;
    HWND window = ToProgram(dialog);
    switch (message) {
    case WM_INITDIALOG:
        return procedure(window, WM_INITDIALOG, ToProgram(reinterpret_cast<native::Handle>(wParam)),
                         0);
    case WM_COMMAND: {
        WPARAM id;
        LPARAM packed;
        windows::CommandToProgram(wParam, lParam, &id, &packed);
        return procedure(window, WM_COMMAND, id, packed);
    }
    default:
        // Nothing else that the program's procedure answers has a parameter of pointer size.
        return procedure(window, static_cast<UINT>(message), static_cast<WPARAM>(wParam),
                         static_cast<LPARAM>(lParam));
    }
}

bool Idle() {
    return windows::WaitingForInput();
}

} // namespace

int DialogBoxIndirect(HINSTANCE, HGLOBAL dialogTemplate, HWND owner, DLGPROC procedure) {
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dialogTemplate));
    if (bytes == nullptr || runningCount == kMaxNesting) return -1;
    size_t size = GlobalSize(dialogTemplate);
    size_t room = windows::Win32TemplateBound(size, bytes[4]);
    auto* win32 = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, static_cast<UINT>(room)));
    if (win32 == nullptr) return -1;
    native::Handle dialog = nullptr;
    frontend::FrontEnd* frontEnd = frontend::Installed();
    bool shown = frontEnd == nullptr || frontEnd->ShowsWindows();
    if (windows::MakeWin32Template(bytes, size, win32, room)) {
        // A front end that shows nothing has the dialog made hidden: the style, little-endian,
        // opens the Win32 template.
        if (!shown) win32[3] &= static_cast<uint8_t>(~(WS_VISIBLE >> 24));
        procedureBeingMade = procedure;
        dialog = native::CreateDialogFromTemplate(win32, ToNative(owner), Relay);
        procedureBeingMade = nullptr;
    }
    LocalFree(win32);
    if (dialog == nullptr) return -1;
    running[runningCount++] = {dialog, procedure};
    HWND window = ToProgram(dialog);
    windows::ModalStarted(window);
    if (frontEnd != nullptr) frontEnd->DialogStarted(window);
    int result = native::RunModal(dialog, ToNative(owner), Idle, shown);
    windows::ModalEnded(window);
    --runningCount;
    if (frontEnd != nullptr) frontEnd->DialogEnded(window);
    return result;
}

BOOL EndDialog(HWND dialog, int result) {
    native::Handle real = ToNative(dialog);
    if (!native::IsModal(real)) return FALSE;
    native::EndModal(real, result);
    return TRUE;
}

} // namespace win
