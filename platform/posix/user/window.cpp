// Windows and their handles: creation, text, rectangles, states and the USER calls that read or
// change them.
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "platform/posix/three_d_controls.h"
#include "platform/posix/user/window.h"
#include "platform/posix/user/window_system.h"

namespace win::user {
namespace {

// A handle is a slot number in its low bits and a use count above them, so that a stale handle
// never reaches the window that took its slot over.
constexpr int kSlotBits = 6;
// Must stay a power of two, because Find masks with kSlots - 1. It is also the most windows,
// controls included, that can exist at once.
constexpr int kSlots = 1 << kSlotBits;
Window slots[kSlots];
// One count for the whole table, raised by each window Create makes, so a slot used twice in a row
// still gives two different handles.
WORD useCount;

HWND topFirst; // the bottom top-level window; each one's next is the one above it
HWND focus;
HWND capture;

frontend::FrontEnd* screen;
// Used when no front end is installed: nothing is shown, but layout and metrics still work.
const frontend::Metrics kNoScreenMetrics = {6, 13, 640, 480, 18, 3, 13, 32, 12, 2, 3};

// Walks the links themselves rather than the windows, so taking out the first entry also updates
// the head without a case of its own. A handle that is not in the list changes nothing.
void Unlink(HWND* head, HWND handle) {
    for (HWND* link = head; *link != 0; link = &Find(*link)->next) {
        if (*link == handle) {
            *link = Find(handle)->next;
            return;
        }
    }
}

// Adds at the end, so children stay in creation order and a new top-level window starts above the
// others.
void Append(HWND* head, HWND handle) {
    HWND* link = head;
    while (*link != 0)
        link = &Find(*link)->next;
    *link = handle;
}

void NotifyText(Window* window) {
    if (screen != nullptr) screen->TextChanged(window->handle);
}

} // namespace

namespace {
bool paintsPending;
} // namespace

void MarkInvalid(Window* window) {
    window->invalid = true;
    paintsPending = true;
}

bool PaintsMayBePending() {
    return paintsPending;
}

// Clears only the shared flag. Each window keeps its own invalid mark, so one marked while hidden
// is still marked when it is shown.
void NoPaintsPending() {
    paintsPending = false;
}

Window* Find(HWND handle) {
    if (handle == 0) return nullptr;
    // Undoes the + 1 of Create and keeps the slot bits. The first window has use count 1 and slot
    // 0, so its handle is 64 + 1 = 65, and (65 - 1) & 63 leads back to slot 0. Comparing the whole
    // handle then rejects one whose window is gone.
    Window* window = &slots[(handle - 1) & (kSlots - 1)];
    return window->handle == handle ? window : nullptr;
}

// Takes the first free slot. For WS_CHILD, parentOrOwner must be a live window, as its record is
// used without a check; klass must be a WindowClass value, as it indexes the procedures. No
// WM_CREATE is sent.
HWND Create(uint8_t klass, HWND parentOrOwner, int id, DWORD style, int x, int y, int cx, int cy,
            const char* text) {
    for (Window& window : slots) {
        if (window.handle != 0) continue;
        window = Window{};
        // An empty string to start from, because StoreText compares with the old text and frees
        // it. The handle is set only afterwards, so returning here on failure leaves the slot
        // free.
        window.text = static_cast<char*>(calloc(1, 1));
        if (window.text == nullptr) return 0;
        ++useCount;
        window.handle = static_cast<HWND>(((useCount << kSlotBits) | (&window - slots)) + 1);
        // Handle 0 means "no window", so when the count and slot bits wrap round to it, the slot
        // number alone makes the handle.
        if (window.handle == 0) window.handle = static_cast<HWND>((&window - slots) + 1);
        window.klass = klass;
        window.id = static_cast<int16_t>(id);
        window.style = style;
        RECT& rect = window.rect;
        rect = RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + cx),
                    static_cast<int16_t>(y + cy)};
        // Grows the client area into the outer rectangle. With a frame of 3 and a caption of 18, a
        // client area of 200 by 50 at 100, 100 becomes left 97, top 79, right 303, bottom 153.
        if (!(style & WS_CHILD)) {
            const frontend::Metrics& metrics = Metrics();
            int frame = metrics.frameWidth;
            // WS_CAPTION is two bits, one of them WS_BORDER, so both are tested: a window with
            // only a border gets no caption height.
            int caption = (style & WS_CAPTION) == WS_CAPTION ? metrics.captionHeight : 0;
            rect.left = static_cast<int16_t>(rect.left - frame);
            rect.top = static_cast<int16_t>(rect.top - frame - caption);
            rect.right = static_cast<int16_t>(rect.right + frame);
            rect.bottom = static_cast<int16_t>(rect.bottom + frame);
        }
        window.limit = 30000;
        // In the order of WindowClass, which klass indexes; a new class needs its entry at the
        // same place here and in GetClassName.
        static constexpr WNDPROC kProcs[] = {DefDlgProc, ButtonProc, EditProc, StaticProc};
        window.proc = kProcs[klass];
        if (style & WS_CHILD) {
            window.parent = parentOrOwner;
            Append(&Find(parentOrOwner)->firstChild, window.handle);
        } else {
            // The owner is only noted. Destroying it does not destroy this window, since Destroy
            // follows child links alone.
            window.owner = parentOrOwner;
            Append(&topFirst, window.handle);
        }
        HWND handle = window.handle;
        // Without memory for the copy the window is still made, with an empty text.
        StoreText(&window, text != nullptr ? text : "", -1);
        // Needed even after StoreText, which marks nothing when the text is empty and so
        // unchanged.
        MarkInvalid(&window);
        return handle;
    }
    return 0;
}

void Destroy(HWND handle) {
    Window* window = Find(handle);
    if (window == nullptr) return;
    // Each call unlinks the child it destroys, so firstChild moves on until none is left.
    while (window->firstChild != 0)
        Destroy(window->firstChild);
    // The window is going away, so it loses focus and capture without being sent WM_KILLFOCUS.
    if (focus == handle) focus = 0;
    if (capture == handle) capture = 0;
    if (window->parent != 0) {
        Unlink(&Find(window->parent)->firstChild, handle);
    } else {
        Unlink(&topFirst, handle);
        // What lay beneath shows again.
        for (HWND other = topFirst; other != 0; other = Find(other)->next)
            Invalidate(other);
    }
    free(window->text);
    // Frees the slot. This comes last because Unlink still has to find the window by its handle.
    window->handle = 0;
}

// A negative length takes text up to its terminator; otherwise length bytes are stored and a
// terminator added. An unchanged text counts as success, but causes no repaint and no notice to
// the front end.
bool StoreText(Window* window, const char* text, int length) {
    if (length < 0) length = static_cast<int>(strlen(text));
    // The second test catches a stored text that is longer: "abcd" matches "abc" over 3 bytes, but
    // its byte 3 is 'd', not the end.
    bool same = strncmp(window->text, text, length) == 0 && window->text[length] == 0;
    if (same) return true;
    // Copied before the old text is freed, so text may point into the window's own text, and a
    // failed allocation leaves the old one in place.
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy == nullptr) return false;
    memcpy(copy, text, length);
    copy[length] = 0;
    free(window->text);
    window->text = copy;
    // A top-level window shows its text only in a caption of its own: where a window manager
    // draws the titles, a new caption (a run's progress) repaints nothing.
    if (window->parent != 0 || Metrics().captionHeight > 0) Invalidate(window->handle);
    NotifyText(window);
    return true;
}

void SetText(HWND handle, const char* text) {
    Window* window = Find(handle);
    if (window == nullptr || !StoreText(window, text != nullptr ? text : "", -1)) return;
    if (window->klass == kClassEdit) {
        // The offsets belong to the old text and could lie beyond the end of a shorter one. They
        // are reset even when the same text is set again.
        window->caret = window->selStart = window->selEnd = window->scroll = 0;
    }
}

// Climbs by parent, not by owner, so an owned dialog is its own top-level window. A handle without
// a window gives 0.
HWND TopLevelOf(HWND handle) {
    Window* window = Find(handle);
    while (window != nullptr && window->parent != 0)
        window = Find(window->parent);
    return window != nullptr ? window->handle : 0;
}

HWND FirstTopLevel() {
    return topFirst;
}

// Works with ScreenClientRect up the chain of parents: a child at left 10 in a client area
// starting at 100 lies at 110. Without a window the rectangle is all zeros.
RECT ScreenRect(HWND handle) {
    Window* window = Find(handle);
    if (window == nullptr) return RECT{};
    RECT rect = window->rect;
    if (window->parent != 0) {
        RECT origin = ScreenClientRect(window->parent);
        rect.left += origin.left;
        rect.right += origin.left;
        rect.top += origin.top;
        rect.bottom += origin.top;
    }
    return rect;
}

// A child's client area is its whole rectangle. For a top-level window this takes off what Create
// put around it: 97, 79, 303, 153 becomes 100, 100, 300, 150 again under the same metrics.
RECT ScreenClientRect(HWND handle) {
    RECT rect = ScreenRect(handle);
    Window* window = Find(handle);
    if (window != nullptr && window->parent == 0) {
        const frontend::Metrics& metrics = Metrics();
        rect.left += metrics.frameWidth;
        rect.right -= metrics.frameWidth;
        rect.bottom -= metrics.frameWidth;
        rect.top += metrics.frameWidth;
        if ((window->style & WS_CAPTION) == WS_CAPTION) rect.top += metrics.captionHeight;
    }
    return rect;
}

void Invalidate(HWND handle) {
    Window* window = Find(handle);
    if (window == nullptr) return;
    MarkInvalid(window);
    for (HWND child = window->firstChild; child != 0; child = Find(child)->next)
        Invalidate(child);
}

// A visible control in a hidden dialog does not count as visible, as each parent's style is tested
// too. Owners are not looked at.
bool IsVisibleOnScreen(HWND handle) {
    for (Window* window = Find(handle); window != nullptr; window = Find(window->parent)) {
        if (!(window->style & WS_VISIBLE)) return false;
    }
    return handle != 0;
}

// Asks the parents as well, so disabling a dialog shuts off its controls while their own styles
// stay as they are; IsWindowEnabled reads only the window's own bit.
bool IsEnabledForInput(HWND handle) {
    for (Window* window = Find(handle); window != nullptr; window = Find(window->parent)) {
        if (window->style & WS_DISABLED) return false;
    }
    return handle != 0;
}

void SetCapture(HWND window) {
    capture = window;
}
void ReleaseCapture() {
    capture = 0;
}
HWND GetCapture() {
    return capture;
}

frontend::FrontEnd* Screen() {
    return screen;
}
const frontend::Metrics& Metrics() {
    return screen != nullptr ? screen->GetMetrics() : kNoScreenMetrics;
}

// A unit is a quarter of baseX; adding 2 before dividing by 4 rounds to the nearest. With baseX 6,
// 7 units are 10.5 and give 44 / 4 = 11.
int DialogX(int units) {
    return (units * Metrics().baseX + 2) / 4;
}
// A unit is an eighth of baseY, and 4 is half the divisor. With baseY 13, 14 units are 22.75 and
// give 186 / 8 = 23.
int DialogY(int units) {
    return (units * Metrics().baseY + 4) / 8;
}

bool Is3dLook() {
    return posix::ThreeDLookRegistered();
}

void BeforeExec(const char* commandLine) {
    if (screen != nullptr) screen->BeforeExec(commandLine);
}
// Repaints whatever result says, so also when the program did not start.
void AfterExec(const char* commandLine, UINT result) {
    if (screen != nullptr) {
        screen->AfterExec(commandLine, result);
        // The screen may have been given to the program: show everything again.
        for (HWND window = topFirst; window != 0; window = Find(window)->next)
            Invalidate(window);
    }
}

} // namespace win::user

namespace win::frontend {

// Keeps only the pointer, so the front end must outlive its use here. Null brings back
// kNoScreenMetrics. Windows that exist already keep their rectangles.
void Install(FrontEnd* frontEnd) {
    user::screen = frontEnd;
}
FrontEnd* Installed() {
    return user::screen;
}

} // namespace win::frontend

namespace win {

using user::Find;
using user::Window;

// Searches direct children only; of two with the same id, the one created first is found. Ids are
// kept in 16 signed bits, so a control created with 65535 is found as -1.
HWND GetDlgItem(HWND dialog, int id) {
    Window* window = Find(dialog);
    for (Window* child = window != nullptr ? Find(window->firstChild) : nullptr; child != nullptr;
         child = Find(child->next)) {
        if (child->id == id) return child->handle;
    }
    return 0;
}

void SetDlgItemText(HWND dialog, int id, const char* text) {
    SetWindowText(GetDlgItem(dialog, id), text);
}

// Where the control is missing, the buffer receives an empty string, provided size is above 0.
int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
    return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

// Calls the window's procedure at once, past the queue. The procedure may destroy windows, so a
// caller should look its handles up again afterwards. A result of 0 can also mean that there was
// no window.
LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(handle);
    return window != nullptr ? window->proc(handle, message, wParam, lParam) : 0;
}

BOOL EnableWindow(HWND handle, BOOL enable) {
    Window* window = Find(handle);
    if (window == nullptr) return FALSE;
    BOOL wasDisabled = (window->style & WS_DISABLED) != 0;
    if (enable) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
        // Only the window itself is compared, so a focused child of a disabled dialog remains the
        // focus. No WM_KILLFOCUS is sent.
        if (user::focus == handle) user::focus = 0;
        if (user::capture == handle) user::capture = 0;
    }
    // True only when the state changes: enabling a disabled window compares 1 with 0, enabling an
    // enabled one 0 with 0. The style is already updated when WM_ENABLE arrives.
    if (wasDisabled != !enable) {
        SendMessage(handle, WM_ENABLE, enable, 0);
        user::Invalidate(handle);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND handle) {
    Window* window = Find(handle);
    return window != nullptr && !(window->style & WS_DISABLED);
}

// Any command other than SW_HIDE shows the window. The result is the window's own earlier style
// bit, whatever its parents are.
BOOL ShowWindow(HWND handle, int command) {
    Window* window = Find(handle);
    if (window == nullptr) return FALSE;
    BOOL wasVisible = (window->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        window->style &= ~WS_VISIBLE;
        if (user::focus == handle) user::focus = 0;
    } else {
        window->style |= WS_VISIBLE;
    }
    // The parent paints over the place the window leaves or takes.
    user::Invalidate(window->parent != 0 ? window->parent : handle);
    return wasVisible;
}

BOOL IsWindowVisible(HWND handle) {
    return user::IsVisibleOnScreen(handle);
}

// Deliberate difference: lParam is 32 bits wide here and cannot carry a pointer, so texts never
// travel in WM_SETTEXT and WM_GETTEXT; these calls reach the window's text directly.
void SetWindowText(HWND handle, const char* text) {
    user::SetText(handle, text);
}

int GetWindowText(HWND handle, char* buffer, int size) {
    Window* window = Find(handle);
    if (size <= 0) return 0;
    if (window == nullptr) {
        buffer[0] = 0;
        return 0;
    }
    // Leaves room for the terminator: "Hello" with size 4 gives "Hel" and a result of 3.
    lstrcpyn(buffer, window->text, size);
    return lstrlen(buffer);
}

BOOL SetWindowPos(HWND handle, HWND, int x, int y, int cx, int cy, UINT flags) {
    Window* window = Find(handle);
    if (window == nullptr) return FALSE;
    RECT& rect = window->rect;
    // The far edges go first, as they need the old near ones: left 10 and right 50 moved to x = 30
    // give right 50 - 10 + 30 = 70, then left 30, and the width stays 40.
    if (!(flags & SWP_NOMOVE)) {
        rect.right = static_cast<int16_t>(rect.right - rect.left + x);
        rect.bottom = static_cast<int16_t>(rect.bottom - rect.top + y);
        rect.left = static_cast<int16_t>(x);
        rect.top = static_cast<int16_t>(y);
    }
    // Measured from the position just set, if there was a move. For a top-level window cx and cy
    // include frame and caption, unlike the sizes given to Create.
    if (!(flags & SWP_NOSIZE)) {
        rect.right = static_cast<int16_t>(rect.left + cx);
        rect.bottom = static_cast<int16_t>(rect.top + cy);
    }
    // Only HWND_TOP (0) is used: the window goes to the top of its siblings.
    if (!(flags & SWP_NOZORDER) && window->parent == 0) {
        user::Unlink(&user::topFirst, handle);
        user::Append(&user::topFirst, handle);
    }
    for (HWND other = user::topFirst; other != 0; other = Find(other)->next) {
        user::Invalidate(other);
    }
    return TRUE;
}

void GetWindowRect(HWND handle, RECT* rect) {
    *rect = user::ScreenRect(handle);
}

int GetSystemMetrics(int index) {
    const frontend::Metrics& metrics = user::Metrics();
    return index == SM_CXSCREEN   ? metrics.screenWidth
           : index == SM_CYSCREEN ? metrics.screenHeight
                                  : 0;
}

void InvalidateRect(HWND handle, const RECT*, BOOL) {
    // Windows repaint whole; every paint fills its own background, so erasing needs no flag.
    user::Invalidate(handle);
}

// A top-level window answers with its owner, or 0 when it has none.
HWND GetParent(HWND handle) {
    Window* window = Find(handle);
    if (window == nullptr) return 0;
    return window->parent != 0 ? window->parent : window->owner;
}

BOOL IsWindow(HWND handle) {
    return Find(handle) != nullptr;
}

HWND GetFocus() {
    return user::focus;
}

// Handle 0 takes the focus away from all windows; a handle without a window changes nothing. The
// new focus is stored before any message goes out, so a procedure that calls GetFocus already sees
// it.
HWND SetFocus(HWND handle) {
    HWND old = user::focus;
    if (handle == old || (handle != 0 && Find(handle) == nullptr)) return old;
    user::focus = handle;
    if (old != 0) SendMessage(old, WM_KILLFOCUS, handle, 0);
    // The WM_KILLFOCUS handler may have moved the focus or destroyed this window, which clears it;
    // then WM_SETFOCUS must not follow.
    if (handle != 0 && user::focus == handle) SendMessage(handle, WM_SETFOCUS, old, 0);
    // Passes the focus as it now stands rather than handle, since either message may have changed
    // it.
    user::FollowFocus(user::focus);
    return old;
}

HWND GetWindow(HWND handle, UINT relation) {
    Window* window = Find(handle);
    if (window == nullptr) return 0;
    return relation == GW_CHILD ? window->firstChild : relation == GW_HWNDNEXT ? window->next : 0;
}

int GetDlgCtrlID(HWND handle) {
    Window* window = Find(handle);
    return window != nullptr ? window->id : 0;
}

// Answers only GWL_STYLE, with WS_VISIBLE and WS_DISABLED as ShowWindow and EnableWindow last left
// them; other indexes give 0.
LONG GetWindowLong(HWND handle, int index) {
    Window* window = Find(handle);
    return window != nullptr && index == GWL_STYLE ? static_cast<LONG>(window->style) : 0;
}

int GetClassName(HWND handle, char* buffer, int size) {
    static const char kNames[][8] = {"#32770", "Button", "Edit", "Static"};
    Window* window = Find(handle);
    // Unlike GetWindowText, this leaves the buffer untouched when there is no window.
    if (window == nullptr) return 0;
    lstrcpyn(buffer, kNames[window->klass], size);
    return lstrlen(buffer);
}

} // namespace win
