// The X windows of the window system's top-level windows: made when a dialog or box starts,
// placed (a dialog centred on the screen, a box centred over its owner), described to the window
// manager, and destroyed when it ends.
#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/common/utf8.h"
#include "platform/posix/frontend/x11/protocol.h"
#include "platform/posix/frontend/x11/requests.h"
#include "platform/posix/frontend/x11/x11_frontend.h"
#include "platform/user.h"

namespace win::frontend::x11 {
namespace {

using namespace protocol;

constexpr uint32_t kEventMask = kKeyPressMask | kKeyReleaseMask | kButtonPressMask |
                                kButtonReleaseMask | kPointerMotionMask | kExposureMask |
                                kStructureNotifyMask | kFocusChangeMask;

int Clamp(int value, int low, int high) {
    // Where the window is larger than the area, its top left corner (the title) stays inside.
    value = value > high ? high : value;
    return value < low ? low : value;
}

void PutText(uint32_t window, uint32_t property, uint32_t type, const char* text) {
    requests::ChangeProperty(window, property, type, 8, text, static_cast<unsigned>(strlen(text)));
}

} // namespace

POINT X11FrontEnd::Origin(const TopWindow& window) const {
    RECT rect;
    GetWindowRect(window.handle, &rect);
    return POINT{rect.left, rect.top};
}

TopWindow* X11FrontEnd::WindowOf(HWND handle) {
    for (TopWindow& window : windows_) {
        // Handle 0 is refused, else a dialog's absent owner would match the first free slot.
        if (handle != 0 && window.handle == handle) return &window;
    }
    return nullptr;
}

TopWindow* X11FrontEnd::WindowWithId(uint32_t id) {
    for (TopWindow& window : windows_) {
        if (window.handle != 0 && window.id == id) return &window;
    }
    return nullptr;
}

void X11FrontEnd::AddWindow(HWND handle, HWND owner) {
    int slot = 0;
    while (slot < kMaxWindows && windows_[slot].handle != 0)
        ++slot;
    RECT rect;
    GetWindowRect(handle, &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    TopWindow& window = windows_[slot < kMaxWindows ? slot : 0];
    if (slot == kMaxWindows || width <= 0 || height <= 0 ||
        !MakeCanvas(&window.canvas, width, height, scale_, kShadeFace)) {
        return; // not shown: the window system still runs it, and Escape or Close ends it
    }
    window.handle = handle;
    window.id = connection::NewId();
    SetWindowPos(handle, 0, slot * kRegionWidth, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Centred on the pointer's monitor, or over the owner's window where it stands now (which may
    // be another monitor by then): whole on the one or on the screen.
    Box area = monitor_;
    int x = (area.left + area.right - width) / 2, y = (area.top + area.bottom - height) / 2;
    TopWindow* ownerWindow = WindowOf(owner);
    if (ownerWindow != nullptr) {
        area = Box{0, 0, screen_.width, screen_.height};
        if (const uint8_t* reply = requests::TranslateCoordinates(ownerWindow->id, screen_.root)) {
            x = static_cast<int16_t>(Get16(reply + kTranslateReplyX)) +
                (ownerWindow->canvas.width - width) / 2;
            y = static_cast<int16_t>(Get16(reply + kTranslateReplyY)) +
                (ownerWindow->canvas.height - height) / 2;
        }
    }
    x = Clamp(x, area.left, area.right - width);
    y = Clamp(y, area.top, area.bottom - height);
    uint32_t values[3] = {facePixel_, kEventMask, cursors_[pointer_]};
    requests::CreateWindow(window.id, screen_.root, x, y, width, height,
                           kCwBackPixel | kCwEventMask | kCwCursor, values, 3);
    SetTitle(window);
    SetHints(window, owner, x, y);
    requests::MapWindow(window.id);
    connection::Flush();
}

void X11FrontEnd::RemoveWindow(HWND handle) {
    TopWindow* window = WindowOf(handle);
    if (window == nullptr) return;
    requests::DestroyWindow(window->id);
    FreeCanvas(&window->canvas);
    if (current_ == window) current_ = nullptr;
    if (caretWindow_ == window) caretWindow_ = nullptr;
    if (shownCaretWindow_ == window) shownCaretWindow_ = nullptr;
    if (focusId_ == window->id) focusId_ = 0;
    // The server gives up what a destroyed window owned.
    for (Offer& offer : offers_) {
        if (offer.owner == window->id) offer.owner = 0;
    }
    *window = TopWindow{};
    // The keyboard goes back to the window that takes input now.
    if (TopWindow* active = WindowOf(ActiveWindow())) requests::SetInputFocus(active->id);
    connection::Flush();
}

void X11FrontEnd::SetTitle(const TopWindow& window) {
    char title[256];
    GetWindowText(window.handle, title, sizeof title);
    PutText(window.id, atoms_[kNetWmName], atoms_[kUtf8String], title);
    // WM_NAME is Latin-1: characters beyond it become '?'.
    char latin[256];
    int length = 0;
    for (const char* p = title; *p != 0;) {
        uint32_t c = utf8::Decode(p);
        latin[length++] = static_cast<char>(c < 0x100 ? c : '?');
    }
    latin[length] = 0;
    PutText(window.id, kAtomWmName, kAtomString, latin);
}

void X11FrontEnd::SetHints(const TopWindow& window, HWND owner, int x, int y) {
    uint32_t id = window.id;
    // WM_NORMAL_HINTS: the place asked for, and one size only.
    uint32_t size[18] = {4 | 8 | 16 | 32, static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
    size[3] = size[5] = size[7] = static_cast<uint32_t>(window.canvas.width);
    size[4] = size[6] = size[8] = static_cast<uint32_t>(window.canvas.height);
    requests::ChangeProperty(id, kAtomWmNormalHints, kAtomWmSizeHints, 32, size, 18);
    // WM_HINTS: takes the keyboard, starts in the normal state.
    uint32_t hints[9] = {1 | 2, 1, 1};
    requests::ChangeProperty(id, kAtomWmHints, kAtomWmHints, 32, hints, 9);
    static const char kClass[] = "tarvel-sfx\0Tarvel-sfx";
    requests::ChangeProperty(id, kAtomWmClass, kAtomString, 8, kClass, sizeof kClass);
    requests::ChangeProperty(id, atoms_[kWmProtocols], kAtomAtom, 32, &atoms_[kWmDeleteWindow], 1);
    requests::ChangeProperty(id, atoms_[kNetWmWindowType], kAtomAtom, 32,
                             &atoms_[kNetWmWindowTypeDialog], 1);
    uint32_t pid = static_cast<uint32_t>(getpid());
    requests::ChangeProperty(id, atoms_[kNetWmPid], kAtomCardinal, 32, &pid, 1);
    struct utsname names;
    if (uname(&names) == 0) {
        PutText(id, kAtomWmClientMachine, kAtomString, names.nodename);
    }
    if (TopWindow* ownerWindow = WindowOf(owner)) {
        requests::ChangeProperty(id, kAtomWmTransientFor, kAtomWindow, 32, &ownerWindow->id, 1);
    }
}

} // namespace win::frontend::x11
