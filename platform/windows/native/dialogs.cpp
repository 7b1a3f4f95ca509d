// Dialogs from an in-memory template, run modally by a loop of the program's own, so that the
// script interface can act whenever the dialog waits for input.
#include "platform/windows/native/native_user.h"
#include "platform/windows/native/win32.h"

namespace native {

namespace {

constexpr int kMaxModal = 4;

struct Modal {
    HWND dialog;
    bool ended;
    int result;
};

Modal modal[kMaxModal];
int modalCount;

// The handler for the dialog being made: WM_INITDIALOG arrives before CreateDialog returns, and
// the dialog's own handler is passed on in lParam.
INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto handler = reinterpret_cast<DialogHandler>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        handler = reinterpret_cast<DialogHandler>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(handler));
    }
    if (handler == nullptr) return FALSE;
    return handler(dialog, message, wParam, lParam);
}

Modal* Find(HWND dialog) {
    for (int i = 0; i < modalCount; ++i)
        if (modal[i].dialog == dialog) return &modal[i];
    return nullptr;
}

} // namespace

Handle CreateDialogFromTemplate(const void* win32Template, Handle owner, DialogHandler handler) {
    return CreateDialogIndirectParamW(
        GetModuleHandleW(nullptr), static_cast<LPCDLGTEMPLATEW>(win32Template),
        static_cast<HWND>(owner), Procedure, reinterpret_cast<LPARAM>(handler));
}

int RunModal(Handle window, Handle ownerWindow, bool (*idle)(), bool show) {
    auto dialog = static_cast<HWND>(window);
    auto owner = static_cast<HWND>(ownerWindow);
    if (modalCount == kMaxModal) {
        DestroyWindow(dialog);
        return -1;
    }
    Modal& self = modal[modalCount++];
    self = {dialog, false, 0};
    bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    if (show) ShowWindow(dialog, SW_SHOW);
    MSG message;
    while (!self.ended) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (idle != nullptr && idle()) continue;
            WaitMessage();
            continue;
        }
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (!IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    int result = self.result;
    --modalCount;
    // The owner is enabled before the dialog goes, so that it takes the activation back.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    return result;
}

void EndModal(Handle dialog, int result) {
    if (Modal* found = Find(static_cast<HWND>(dialog))) {
        found->ended = true;
        found->result = result;
        ShowWindow(found->dialog, SW_HIDE);
    }
}

bool IsModal(Handle dialog) {
    Modal* found = Find(static_cast<HWND>(dialog));
    return found != nullptr && !found->ended;
}

Handle DialogItem(Handle dialog, int id) {
    return GetDlgItem(static_cast<HWND>(dialog), id);
}

int DialogItemId(Handle window) {
    return GetDlgCtrlID(static_cast<HWND>(window));
}

} // namespace native
