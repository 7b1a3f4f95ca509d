// The thread's message queue, key state, cursors and timer.
#include <cstring>

#include "platform/windows/native/native_user.h"
#include "platform/windows/native/win32.h"

namespace native {

static_assert(sizeof(MSG) <= sizeof(Message::raw), "a Message holds the real MSG");

namespace {

void (*tickHandler)();

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (tickHandler != nullptr) tickHandler();
}

} // namespace

bool Peek(Message* message, unsigned first, unsigned last, unsigned remove) {
    MSG real;
    if (!PeekMessageW(&real, nullptr, first, last, remove)) return false;
    message->window = real.hwnd;
    message->message = real.message;
    message->wParam = real.wParam;
    message->lParam = real.lParam;
    message->time = real.time;
    message->x = real.pt.x;
    message->y = real.pt.y;
    memcpy(message->raw, &real, sizeof real);
    return true;
}

bool Translate(const Message& message) {
    MSG real;
    memcpy(&real, message.raw, sizeof real);
    return TranslateMessage(&real) != 0;
}

intptr_t Dispatch(const Message& message) {
    MSG real;
    memcpy(&real, message.raw, sizeof real);
    return DispatchMessageW(&real);
}

int16_t KeyState(int virtualKey) {
    return GetKeyState(virtualKey);
}

unsigned ScanCode(int virtualKey) {
    return MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC);
}

void SetKeyDown(int virtualKey, bool down) {
    BYTE keys[256];
    if (!GetKeyboardState(keys)) return;
    // The whole table is read and written back so that the other 255 keys keep their state. 0x80
    // is the down bit; storing 0x80 or 0 also clears the key's toggle bit.
    keys[virtualKey & 0xFF] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

Handle SystemCursor(unsigned id) {
    return LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
}

Handle SetCursorTo(Handle cursor) {
    return SetCursor(static_cast<HCURSOR>(cursor));
}

void StartTicks(unsigned period, void (*tick)()) {
    tickHandler = tick;
    // With no window, Windows calls Tick when this thread dispatches WM_TIMER, so no ticks come
    // while it handles no messages.
    SetTimer(nullptr, 0, period, Tick);
}

} // namespace native
