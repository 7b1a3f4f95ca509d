// The front end's side of the real windows: the script interface's input becomes real window
// messages, posted to the window that a person's input would reach (the control under the
// pointer, the focus), in the order the script gives it; modifier keys become the thread's key
// state, which the dialog manager and GetKeyState read.
#include "platform/frontend/frontend.h"
#include "platform/user.h"
#include "platform/windows/handles.h"
#include "platform/windows/messages.h"
#include "platform/windows/native/native_user.h"
#include "platform/windows/script_link.h"

namespace win {

using windows::ToNative;
using windows::ToProgram;

namespace {

constexpr int kMaxModal = 12;

frontend::FrontEnd* installed;
HWND modal[kMaxModal];
int modalCount;
bool pumping;

native::LParam Point(int x, int y) {
    return static_cast<native::LParam>((x & 0xFFFF) | ((y & 0xFFFF) << 16));
}

bool Inside(const native::Rect& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// The visible child of window under the screen point, else window itself.
native::Handle WindowAt(native::Handle window, int x, int y) {
    for (native::Handle child = native::Related(window, GW_CHILD); child != nullptr;
         child = native::Related(child, GW_HWNDNEXT)) {
        if (native::IsVisible(child) && Inside(native::WindowRect(child), x, y)) return child;
    }
    return window;
}

void SetModifiers(uint8_t modifiers) {
    native::SetKeyDown(VK_SHIFT, (modifiers & frontend::kShift) != 0);
    native::SetKeyDown(VK_CONTROL, (modifiers & frontend::kControl) != 0);
    native::SetKeyDown(VK_MENU, (modifiers & frontend::kAlt) != 0);
}

// Keys that controls act on as keys (Enter, Escape, Tab, Space, the arrows, Home, End, Delete,
// and any key with Alt or Control) go as key messages alone: the loops translate them into their
// characters as they translate a person's keys (the dialog manager translates every key it does
// not take itself), so a character posted beside them would act twice. Every other key, and
// Backspace, which acts only as its character, goes as WM_CHAR alone: a translated character
// joins the queue behind the rest of the step's input, and the field would lose the end of what
// was typed after it instead.
bool IsNamedKey(int virtualKey) {
    return virtualKey == VK_RETURN || virtualKey == VK_ESCAPE || virtualKey == VK_TAB ||
           virtualKey == VK_SPACE || virtualKey == VK_DELETE ||
           (virtualKey >= VK_END && virtualKey <= VK_DOWN);
}

} // namespace

namespace windows {

void ModalStarted(HWND window) {
    if (modalCount < kMaxModal) modal[modalCount++] = window;
}

void ModalEnded(HWND window) {
    for (int i = modalCount - 1; i >= 0; --i) {
        if (modal[i] != window) continue;
        for (int j = i; j + 1 < modalCount; ++j)
            modal[j] = modal[j + 1];
        --modalCount;
        return;
    }
}

bool WaitingForInput() {
    if (installed == nullptr || pumping) return false;
    pumping = true;
    installed->PumpInput(true);
    pumping = false;
    return true;
}

void Polled() {
    if (installed == nullptr || pumping) return;
    pumping = true;
    installed->PumpInput(false);
    pumping = false;
}

} // namespace windows

namespace frontend {

void Install(FrontEnd* frontEnd) {
    installed = frontEnd;
}

FrontEnd* Installed() {
    return installed;
}

HWND ActiveWindow() {
    return modalCount > 0 ? modal[modalCount - 1] : 0;
}

void DeliverKey(int virtualKey, uint32_t character, bool down, uint8_t modifiers, DWORD) {
    native::Handle target = native::Focus();
    if (target == nullptr) target = ToNative(ActiveWindow());
    if (target == nullptr) return;
    SetModifiers(modifiers);
    bool alt = (modifiers & kAlt) != 0;
    // Bits 16 to 23: the scan code, which translation reads; bit 29: the Alt key is held; bit 30:
    // the key was down; bit 31: it is being released.
    native::LParam flags = 1 | (alt ? 0x20000000 : 0);
    if (virtualKey != 0)
        flags |= static_cast<native::LParam>(native::ScanCode(virtualKey) & 0xFF) << 16;
    if (!down) flags |= 0xC0000000;
    if (virtualKey != 0 && (IsNamedKey(virtualKey) || alt || (modifiers & kControl) != 0)) {
        unsigned message =
            alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        native::Post(target, message, static_cast<native::WParam>(virtualKey), flags);
        return;
    }
    if (down && character != 0) native::Post(target, WM_CHAR, character, flags);
}

void DeliverMouse(MouseAction action, int x, int y, uint8_t modifiers, DWORD) {
    native::Handle top = ToNative(ActiveWindow());
    if (top == nullptr) return;
    SetModifiers(modifiers);
    native::Handle target = WindowAt(top, x, y);
    native::Rect place = native::WindowRect(target);
    native::LParam point = Point(x - place.left, y - place.top);
    native::WParam keys = (modifiers & kShift) != 0 ? MK_SHIFT : 0;
    switch (action) {
    case kMouseMove:
        native::Post(target, WM_MOUSEMOVE, keys, point);
        break;
    case kMouseLeftDown:
        native::Post(target, WM_LBUTTONDOWN, keys | MK_LBUTTON, point);
        break;
    case kMouseLeftUp:
        native::Post(target, WM_LBUTTONUP, keys, point);
        break;
    case kMouseRightDown:
        native::Post(target, WM_RBUTTONDOWN, keys | MK_RBUTTON, point);
        break;
    case kMouseRightUp:
        native::Post(target, WM_RBUTTONUP, keys, point);
        break;
    case kMouseMiddleDown:
        native::Post(target, WM_MBUTTONDOWN, keys, point);
        break;
    }
}

void DeliverClose() {
    native::Handle top = ToNative(ActiveWindow());
    if (top != nullptr) native::Post(top, WM_SYSCOMMAND, SC_CLOSE, 0);
}

} // namespace frontend

} // namespace win
