// The USER window calls over the real windows: handles through the handle table, control
// messages in the Win32 numbering (messages.h).
#include <cstring>

#include "platform/frontend/frontend.h"
#include "platform/user.h"
#include "platform/windows/handles.h"
#include "platform/windows/messages.h"
#include "platform/windows/native/native_user.h"

namespace win {

using windows::ToNative;
using windows::ToProgram;

namespace {

void TextChanged(HWND window) {
    if (frontend::FrontEnd* script = frontend::Installed()) script->TextChanged(window);
}

} // namespace

HWND GetDlgItem(HWND dialog, int id) {
    return ToProgram(native::DialogItem(ToNative(dialog), id));
}

void SetWindowText(HWND window, const char* text) {
    char before[512];
    // The old text has to be read before the new one is set, since the front end is told only of a
    // difference. The copy holds 511 characters at most, so a longer text always counts as
    // changed.
    native::GetText(ToNative(window), before, sizeof before);
    native::SetText(ToNative(window), text);
    if (strcmp(before, text) != 0) TextChanged(window);
}

int GetWindowText(HWND window, char* buffer, int size) {
    // A size of 0 or less gives 0 and leaves buffer untouched.
    return native::GetText(ToNative(window), buffer, size);
}

void SetDlgItemText(HWND dialog, int id, const char* text) {
    // Goes through SetWindowText, so that a control's changed text is reported to the front end
    // too.
    SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
    return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

// Messages whose parameters are pointers cannot travel in 16 and 32 bits; the program sends none.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    native::Handle real = ToNative(window);
    // The conversion is given the real window along with the message; what it returns is sent to
    // that same window, and the pointer-sized result is narrowed to LRESULT.
    windows::Win32Message out = windows::ToWin32(real, message, wParam, lParam);
    return static_cast<LRESULT>(native::Send(real, out.message, out.wParam, out.lParam));
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    native::Handle real = ToNative(window);
    // Needs the same conversion as SendMessage. The window handles the message later, so TRUE says
    // only that it was queued.
    windows::Win32Message out = windows::ToWin32(real, message, wParam, lParam);
    return native::Post(real, out.message, out.wParam, out.lParam) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    return native::Enable(ToNative(window), enable != 0) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    return native::IsEnabled(ToNative(window)) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
    return native::Show(ToNative(window), command) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    return native::IsVisible(ToNative(window)) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return native::Place(ToNative(window), ToNative(insertAfter), x, y, cx, cy, flags) ? TRUE
                                                                                       : FALSE;
}

void GetWindowRect(HWND window, RECT* rect) {
    // Screen coordinates are cut to 16 bits with their sign: -8 stays -8, while 40000 would become
    // -25536. A failed query gives a rectangle of zeros.
    native::Rect real = native::WindowRect(ToNative(window));
    *rect = {static_cast<int16_t>(real.left), static_cast<int16_t>(real.top),
             static_cast<int16_t>(real.right), static_cast<int16_t>(real.bottom)};
}

int GetSystemMetrics(int index) {
    return native::SystemMetric(index);
}

// The whole window is repainted: the program never asks for less.
void InvalidateRect(HWND window, const RECT* /*rect*/, BOOL erase) {
    native::Invalidate(ToNative(window), erase != 0);
}

HWND GetParent(HWND window) {
    // For an owned popup Windows gives the owner here, so the result need not be a window that
    // contains this one.
    return ToProgram(native::Parent(ToNative(window)));
}

HWND GetFocus() {
    return ToProgram(native::Focus());
}

HWND SetFocus(HWND window) {
    // The result is the window that had the focus before, as a program handle, so a caller can
    // give the focus back.
    return ToProgram(native::SetFocusTo(ToNative(window)));
}

BOOL IsWindow(HWND window) {
    native::Handle real = ToNative(window);
    // A handle with no real window is answered here without asking USER; a real one is still
    // checked, since its window may have been destroyed in the meantime.
    return real != nullptr && native::IsWindow(real) ? TRUE : FALSE;
}

HWND GetWindow(HWND window, UINT relation) {
    return ToProgram(native::Related(ToNative(window), relation));
}

int GetDlgCtrlID(HWND window) {
    return native::DialogItemId(ToNative(window));
}

LONG GetWindowLong(HWND window, int index) {
    // Only the style can be read; any other index gives 0 without a look at the window.
    return index == GWL_STYLE ? static_cast<LONG>(native::Style(ToNative(window))) : 0;
}

int GetClassName(HWND window, char* buffer, int size) {
    return native::ClassName(ToNative(window), buffer, size);
}

} // namespace win
