// The task's queue, key state and cursors over the real ones. A message leaves the queue in its
// Windows 3.x shape (a 16-bit handle and wParam, WM_COMMAND packed as Windows 3.x packed it); the
// real message is kept, so that TranslateMessage and DispatchMessage act on it as it was.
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

native::Message last; // the latest message taken from the queue
bool haveLast;

// The real message behind message: the one taken last, or one made from message's fields.
bool RealMessage(const MSG* message, native::Message* real) {
    if (haveLast && ToProgram(last.window) == message->hwnd && last.message == message->message) {
        *real = last;
        return true;
    }
    return false;
}

} // namespace

// The window filter is not needed: the program always takes every window's messages.
BOOL PeekMessage(MSG* message, HWND /*window*/, UINT first, UINT last_, UINT remove) {
    native::Message real;
    if (!native::Peek(&real, first, last_, remove)) {
        windows::Polled();
        return FALSE;
    }
    last = real;
    haveLast = true;
    message->hwnd = ToProgram(real.window);
    message->message = static_cast<UINT>(real.message);
    message->wParam = static_cast<WPARAM>(real.wParam);
    message->lParam = static_cast<LPARAM>(real.lParam);
    if (real.message == WM_COMMAND)
        windows::CommandToProgram(real.wParam, real.lParam, &message->wParam, &message->lParam);
    message->time = real.time;
    message->pt = {static_cast<int16_t>(real.x), static_cast<int16_t>(real.y)};
    return TRUE;
}

BOOL TranslateMessage(const MSG* message) {
    native::Message real;
    if (!RealMessage(message, &real)) return FALSE;
    return native::Translate(real) ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* message) {
    native::Message real;
    if (RealMessage(message, &real)) return static_cast<LRESULT>(native::Dispatch(real));
    return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

int16_t GetKeyState(int virtualKey) {
    return native::KeyState(virtualKey);
}

namespace {

// The two system cursors the program uses, as handles 1 and 2.
constexpr HCURSOR kArrow = 1;
constexpr HCURSOR kWait = 2;
HCURSOR current;

} // namespace

HCURSOR LoadCursor(HINSTANCE /*instance*/, UINT cursorId) {
    if (cursorId == IDC_ARROW) return kArrow;
    if (cursorId == IDC_WAIT) return kWait;
    return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = current;
    if (cursor == 0) return previous;
    native::SetCursorTo(native::SystemCursor(cursor == kWait ? IDC_WAIT : IDC_ARROW));
    current = cursor;
    frontend::FrontEnd* script = frontend::Installed();
    if (script != nullptr && cursor != previous)
        script->SetPointer(cursor == kWait ? frontend::kPointerWait : frontend::kPointerArrow);
    return previous;
}

} // namespace win
