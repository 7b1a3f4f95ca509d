// The task's message queue: posted messages, input made from the front end's raw events, paint
// messages made for invalid windows, key state and cursors.
#include "platform/common/utf8.h"
#include "platform/posix/user/window.h"

namespace win::user {
namespace {

struct Entry {
    MSG message;
    uint8_t modifiers; // the modifier keys when the input happened
};

// Posted messages (PostMessage, and the characters TranslateMessage makes) come out before input,
// as in Windows, so a character is handled before the keys typed after it.
template <typename T, int N> struct Ring {
    T entries[N];
    uint16_t head, count;
    bool Push(const T& entry) {
        if (count == N) return false;
        entries[(head + count++) % N] = entry;
        return true;
    }
    bool Pop(T* entry) {
        if (count == 0) return false;
        *entry = entries[head];
        head = static_cast<uint16_t>((head + 1) % N);
        --count;
        return true;
    }
};
Ring<Entry, 64> posted;

// Raw input waits as it came from the front end; it becomes messages only when it is taken, so
// that the window it goes to (capture, focus, the window under the pointer) is the one of that
// moment, as in Windows.
struct RawEvent {
    bool mouse;
    bool down;      // keys
    uint8_t action; // mouse: frontend::MouseAction
    uint8_t modifiers;
    int16_t x, y;
    uint8_t virtualKey;
    uint32_t character;
    DWORD time;
};
Ring<RawEvent, 2048> input;
// The action of DeliverClose's event, which waits in turn with the mouse's.
constexpr uint8_t kCloseAction = 0xFF;
// The messages made from the latest raw event (a mouse event makes two).
Entry made[2];
int madeCount, madeTaken;

// The characters of key presses not yet translated. A key message's scan-code field (bits 16-23
// of lParam) holds its slot here instead of a hardware scan code, which nothing reads.
uint32_t keyCharacters[256];
uint8_t nextKeySlot;
bool keyDown[256];
uint8_t syncModifiers; // GetKeyState's view: the modifiers of the latest input message taken
bool leftDown, rightDown;
DWORD time;

// Double clicks: a second left press on the same window soon after the first, close by.
HWND lastClickWindow;
DWORD lastClickTime;
int lastClickX, lastClickY;
constexpr DWORD kDoubleClickTime = 500;
constexpr int kDoubleClickDistance = 4;

HCURSOR cursor = 1;

bool drawn; // something was painted since the last Present

HWND FindInvalid() {
    if (!PaintsMayBePending()) return 0;
    // Bottom to top, each window before its children: a paint never covers what was painted after
    // it in the same pass.
    for (HWND top = FirstTopLevel(); top != 0; top = Find(top)->next) {
        Window* window = Find(top);
        if (!(window->style & WS_VISIBLE)) continue;
        if (window->invalid) return top;
        for (HWND child = window->firstChild; child != 0; child = Find(child)->next) {
            Window* control = Find(child);
            if (control->invalid && (control->style & WS_VISIBLE)) return child;
        }
    }
    // A hidden window keeps its mark; showing it marks again.
    NoPaintsPending();
    return 0;
}

bool Contains(const RECT& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void Queue(HWND window, UINT message, WPARAM wParam, LPARAM lParam, uint8_t modifiers, int x,
           int y) {
    made[madeCount++] = Entry{
        {window, message, wParam, lParam, time, {static_cast<int16_t>(x), static_cast<int16_t>(y)}},
        modifiers};
}

void MakeKeyMessage(const RawEvent& raw);
void MakeMouseMessages(const RawEvent& raw);

} // namespace

RECT BeginPaint(HWND handle) {
    Window* window = Find(handle);
    window->invalid = false;
    RECT rect = ScreenRect(handle);
    RECT clip = rect;
    if (window->parent != 0) {
        RECT parent = ScreenClientRect(window->parent);
        if (clip.left < parent.left) clip.left = parent.left;
        if (clip.top < parent.top) clip.top = parent.top;
        if (clip.right > parent.right) clip.right = parent.right;
        if (clip.bottom > parent.bottom) clip.bottom = parent.bottom;
    } else {
        // The parent's background covers its controls.
        for (HWND child = window->firstChild; child != 0; child = Find(child)->next) {
            MarkInvalid(Find(child));
        }
    }
    // Whatever lies above and overlaps is painted again after this.
    HWND top = TopLevelOf(handle);
    for (HWND above = Find(top)->next; above != 0; above = Find(above)->next) {
        if (Overlap(ScreenRect(above), clip)) Invalidate(above);
    }
    drawn = true;
    if (Screen() != nullptr) Screen()->Clip(clip);
    return rect;
}

bool NextMessage(MSG* message, bool wait) {
    bool pumped = false;
    for (;;) {
        Entry entry;
        if (posted.Pop(&entry)) {
            *message = entry.message;
            return true;
        }
        RawEvent raw;
        while (madeTaken == madeCount && input.Pop(&raw)) {
            madeCount = madeTaken = 0;
            time = raw.time;
            if (raw.mouse) {
                MakeMouseMessages(raw);
            } else {
                MakeKeyMessage(raw);
            }
        }
        if (madeTaken < madeCount) {
            entry = made[madeTaken++];
            *message = entry.message;
            syncModifiers = entry.modifiers;
            return true;
        }
        HWND invalid = FindInvalid();
        if (invalid != 0) {
            *message = MSG{invalid, WM_PAINT, 0, 0, time, {}};
            return true;
        }
        frontend::FrontEnd* screen = Screen();
        if (screen == nullptr || (pumped && !wait)) return false;
        if (drawn) {
            PlaceCaret();
            screen->Present();
            drawn = false;
        }
        screen->PumpInput(wait);
        pumped = true;
    }
}

} // namespace win::user

namespace win::frontend {

using namespace user;

HWND ActiveWindow() {
    HWND active = 0;
    for (HWND top = FirstTopLevel(); top != 0; top = Find(top)->next) {
        if (IsVisibleOnScreen(top) && IsEnabledForInput(top)) active = top;
    }
    return active;
}

void DeliverKey(int virtualKey, uint32_t character, bool down, uint8_t modifiers, DWORD when) {
    if (virtualKey == 0) {
        uint32_t c = character;
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        virtualKey = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? static_cast<int>(c)
                     : c == ' '                                       ? VK_SPACE
                     : c == '\r' || c == '\n'                         ? VK_RETURN
                     : c == '\t'                                      ? VK_TAB
                     : c == 8                                         ? VK_BACK
                     : c == 27                                        ? VK_ESCAPE
                                                                      : 0xDE;
    }
    RawEvent raw{};
    raw.down = down;
    raw.modifiers = modifiers;
    raw.virtualKey = static_cast<uint8_t>(virtualKey);
    raw.character = character;
    raw.time = when;
    input.Push(raw);
}

void DeliverMouse(MouseAction action, int x, int y, uint8_t modifiers, DWORD when) {
    RawEvent raw{};
    raw.mouse = true;
    raw.action = action;
    raw.modifiers = modifiers;
    raw.x = static_cast<int16_t>(x);
    raw.y = static_cast<int16_t>(y);
    raw.time = when;
    input.Push(raw);
}

} // namespace win::frontend

namespace win::user {
namespace {

using namespace frontend;

void MakeKeyMessage(const RawEvent& raw) {
    int virtualKey = raw.virtualKey;
    bool down = raw.down;
    uint8_t modifiers = raw.modifiers;
    uint32_t character = raw.character;
    HWND target = GetFocus();
    if (target == 0) target = ActiveWindow();
    if (target == 0) return;
    bool alt = (modifiers & kAlt) != 0;
    UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    uint8_t slot = nextKeySlot++;
    keyCharacters[slot] = down ? character : 0;
    // Repeat count 1; bit 29 the context code (Alt held); bit 30 the previous key state; bit 31
    // the transition state (1 while the key is being released).
    DWORD bits = 1u | (static_cast<DWORD>(slot) << 16);
    if (alt) bits |= 1u << 29;
    if (!down || keyDown[virtualKey]) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    keyDown[virtualKey] = down;
    Queue(target, message, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(bits), modifiers, 0,
          0);
}

void MakeMouseMessages(const RawEvent& raw) {
    int x = raw.x, y = raw.y;
    uint8_t modifiers = raw.modifiers;
    DWORD when = raw.time;
    if (raw.action == kCloseAction) {
        // As a double click on the system-menu box of Windows 3.x, which is what a close button
        // was there: the window closes, or during an unzip run the poll takes it for a click on
        // the dialog and asks whether to stop.
        HWND active = ActiveWindow();
        if (active != 0) Queue(active, WM_NCLBUTTONDBLCLK, HTSYSMENU, 0, modifiers, x, y);
        return;
    }
    auto action = static_cast<MouseAction>(raw.action);
    if (action == kMouseLeftDown || action == kMouseLeftUp) leftDown = action == kMouseLeftDown;
    if (action == kMouseRightDown || action == kMouseRightUp) rightDown = action == kMouseRightDown;

    HWND target = GetCapture();
    int hit = HTCLIENT;
    if (target == 0) {
        HWND top = 0;
        for (HWND window = FirstTopLevel(); window != 0; window = Find(window)->next) {
            if (IsVisibleOnScreen(window) && Contains(ScreenRect(window), x, y)) top = window;
        }
        // Windows beneath a modal box take no input.
        if (top == 0 || !IsEnabledForInput(top)) return;
        target = top;
        RECT client = ScreenClientRect(top);
        if (Contains(client, x, y)) {
            for (HWND child = Find(top)->firstChild; child != 0; child = Find(child)->next) {
                if (IsVisibleOnScreen(child) && Contains(ScreenRect(child), x, y)) {
                    // A disabled control's mouse input goes to the dialog, as in Windows.
                    if (IsEnabledForInput(child)) target = child;
                    break;
                }
            }
        } else {
            hit = y < client.top && y >= ScreenRect(top).top + Metrics().frameWidth ? HTCAPTION
                                                                                    : HTBORDER;
        }
    }

    bool client = hit == HTCLIENT;
    UINT message = 0;
    switch (action) {
    case kMouseMove:
        message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
        break;
    case kMouseLeftDown: {
        int dx = x - lastClickX, dy = y - lastClickY;
        bool dbl = target == lastClickWindow && when - lastClickTime <= kDoubleClickTime &&
                   dx <= kDoubleClickDistance && -dx <= kDoubleClickDistance &&
                   dy <= kDoubleClickDistance && -dy <= kDoubleClickDistance;
        lastClickWindow = dbl ? 0 : target;
        lastClickTime = when;
        lastClickX = x;
        lastClickY = y;
        message = client ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN)
                         : (dbl ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN);
        break;
    }
    case kMouseLeftUp:
        message = client ? WM_LBUTTONUP : WM_NCLBUTTONUP;
        break;
    case kMouseRightDown:
        message = client ? WM_RBUTTONDOWN : 0;
        break;
    case kMouseRightUp:
        message = client ? WM_RBUTTONUP : 0;
        break;
    case kMouseMiddleDown:
        message = client ? WM_MBUTTONDOWN : 0;
        break;
    }
    if (message == 0) return;

    // Deliberate difference: Windows sends WM_SETCURSOR while it hands out the mouse message; here
    // it is queued just ahead of it, so that a poll that throws mouse input away also skips it.
    Queue(target, WM_SETCURSOR, target, MakeLong(hit, message), modifiers, x, y);
    WPARAM wParam;
    LPARAM lParam;
    if (client) {
        RECT origin = ScreenClientRect(target);
        wParam = static_cast<WPARAM>((leftDown ? MK_LBUTTON : 0) | (rightDown ? MK_RBUTTON : 0) |
                                     (modifiers & kShift ? MK_SHIFT : 0) |
                                     (modifiers & kControl ? MK_CONTROL : 0));
        lParam = MakeLong(x - origin.left, y - origin.top);
    } else {
        wParam = static_cast<WPARAM>(hit);
        lParam = MakeLong(x, y);
    }
    Queue(target, message, wParam, lParam, modifiers, x, y);
}

} // namespace
} // namespace win::user

namespace win::frontend {

void DeliverClose() {
    RawEvent raw{};
    raw.mouse = true;
    raw.action = kCloseAction;
    raw.time = time;
    input.Push(raw);
}

} // namespace win::frontend

namespace win {

using namespace user;

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return posted.Push(Entry{{window, message, wParam, lParam, time, {}}, syncModifiers});
}

// Filters are not supported: the program only ever asks for any message of any window.
BOOL PeekMessage(MSG* message, HWND, UINT, UINT, UINT) {
    return NextMessage(message, false);
}

BOOL TranslateMessage(const MSG* message) {
    if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return FALSE;
    uint8_t slot = static_cast<uint8_t>(HighWord(message->lParam));
    uint32_t c = keyCharacters[slot];
    keyCharacters[slot] = 0;
    if (c == 0) return FALSE;
    // The ANSI character set is UTF-8: a character beyond ASCII comes as one WM_CHAR per byte.
    char bytes[utf8::kLongestSequence];
    int count = utf8::Encode(c, bytes);
    UINT character = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    for (int i = 0; i < count; ++i) {
        PostMessage(message->hwnd, character, static_cast<uint8_t>(bytes[i]), message->lParam);
    }
    return TRUE;
}

LRESULT DispatchMessage(const MSG* message) {
    LRESULT result = SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
    // A paint that did not validate its window must not come back forever.
    if (message->message == WM_PAINT) {
        if (Window* window = Find(message->hwnd)) window->invalid = false;
    }
    return result;
}

int16_t GetKeyState(int virtualKey) {
    bool held = virtualKey == VK_SHIFT     ? (syncModifiers & frontend::kShift) != 0
                : virtualKey == VK_CONTROL ? (syncModifiers & frontend::kControl) != 0
                : virtualKey == VK_MENU    ? (syncModifiers & frontend::kAlt) != 0
                                           : keyDown[virtualKey & 0xFF];
    return static_cast<int16_t>(held ? 0xFF80 : 0);
}

// The system cursors are handles 1 (arrow) and 2 (hourglass).
HCURSOR LoadCursor(HINSTANCE, UINT cursorId) {
    return cursorId == IDC_ARROW ? 1 : cursorId == IDC_WAIT ? 2 : 0;
}

HCURSOR SetCursor(HCURSOR shape) {
    HCURSOR old = cursor;
    if (shape != 0 && shape != cursor) {
        cursor = shape;
        if (Screen() != nullptr) {
            Screen()->SetPointer(shape == 2 ? frontend::kPointerWait : frontend::kPointerArrow);
        }
    }
    return old;
}

} // namespace win
