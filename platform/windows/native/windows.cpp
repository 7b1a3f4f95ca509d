// Windows and message boxes by USER's own calls.
#include "platform/windows/native/native_user.h"
#include "platform/windows/native/win32.h"

namespace native {

namespace {

HWND Window(Handle window) {
    return static_cast<HWND>(window);
}

} // namespace

void SetText(Handle window, const char* text) {
    wchar_t* wide = NewWide(text);
    if (wide == nullptr) return;
    SetWindowTextW(Window(window), wide);
    LocalRelease(wide);
}

// The program's texts in windows are short: the longest is a path in the folder field.
int GetText(Handle window, char* buffer, int size) {
    if (size <= 0) return 0;
    wchar_t wide[1024];
    if (GetWindowTextW(Window(window), wide, 1024) == 0) wide[0] = 0;
    return static_cast<int>(FromWide(wide, buffer, static_cast<size_t>(size), true));
}

intptr_t Send(Handle window, unsigned message, WParam wParam, LParam lParam) {
    return SendMessageW(Window(window), message, wParam, lParam);
}

bool Post(Handle window, unsigned message, WParam wParam, LParam lParam) {
    return PostMessageW(Window(window), message, wParam, lParam) != 0;
}

// Both return the state before, as Windows does.
bool Enable(Handle window, bool enable) {
    // True means that the window was disabled before: enabling one that is already enabled gives
    // false.
    return EnableWindow(Window(window), enable) != 0;
}

bool IsEnabled(Handle window) {
    return IsWindowEnabled(Window(window)) != 0;
}

bool Show(Handle window, int command) {
    // True means that the window was visible before, not that the call succeeded.
    return ShowWindow(Window(window), command) != 0;
}

bool IsVisible(Handle window) {
    return IsWindowVisible(Window(window)) != 0;
}

bool IsWindow(Handle window) {
    return ::IsWindow(Window(window)) != 0;
}

bool Place(Handle window, Handle insertAfter, int x, int y, int cx, int cy, unsigned flags) {
    return SetWindowPos(Window(window), Window(insertAfter), x, y, cx, cy, flags) != 0;
}

Rect WindowRect(Handle window) {
    // Stays all zeros when the call fails, as for a window that is gone.
    RECT rect = {};
    GetWindowRect(Window(window), &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

int SystemMetric(int index) {
    return GetSystemMetrics(index);
}

void Invalidate(Handle window, bool erase) {
    InvalidateRect(Window(window), nullptr, erase);
}

Handle Parent(Handle window) {
    return GetParent(Window(window));
}

Handle Focus() {
    return GetFocus();
}

Handle SetFocusTo(Handle window) {
    return SetFocus(Window(window));
}

Handle Active() {
    // Covers this thread's message queue only: null while a window of another program is the
    // active one.
    return GetActiveWindow();
}

Handle Related(Handle window, unsigned relation) {
    return GetWindow(Window(window), relation);
}

long Style(Handle window) {
    return GetWindowLongW(Window(window), GWL_STYLE);
}

int ClassName(Handle window, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = 0;
    return GetClassNameA(Window(window), buffer, size);
}

namespace {

struct TopSearch {
    bool (*visit)(Handle, void*);
    void* context;
    HWND found;
};

// The enumeration goes on while this returns TRUE, the reverse of visit's own result, so the first
// window that visit accepts is kept and ends the search.
BOOL CALLBACK VisitTop(HWND window, LPARAM search) {
    auto* state = reinterpret_cast<TopSearch*>(search);
    if (!state->visit(window, state->context)) return TRUE;
    state->found = window;
    return FALSE;
}

} // namespace

Handle FindTopWindow(bool (*visit)(Handle window, void* context), void* context) {
    TopSearch search = {visit, context, nullptr};
    // EnumThreadWindows makes all its calls to VisitTop before it returns, so search can live on
    // the stack. It visits this thread's windows but no child windows; found stays null when visit
    // accepts none.
    EnumThreadWindows(GetCurrentThreadId(), VisitTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// MB_TASKMODAL for a box without an owner: it still disables the program's other windows.
int ShowMessageBox(Handle owner, const char* text, const char* title, unsigned flags) {
    if (owner == nullptr) flags |= MB_TASKMODAL;
    wchar_t* wideText = NewWide(text);
    wchar_t* wideTitle = NewWide(title);
    int answer = wideText != nullptr && wideTitle != nullptr
                     ? MessageBoxW(Window(owner), wideText, wideTitle, flags)
                     : 0;
    if (wideText != nullptr) LocalRelease(wideText);
    if (wideTitle != nullptr) LocalRelease(wideTitle);
    return answer;
}

} // namespace native
