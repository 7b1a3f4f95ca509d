// Input: the server's events turned into the window system's raw input. Pictures are shown again
// on Expose from what the program holds, without painting anew.
#include "platform/posix/frontend/x11/keyboard.h"
#include "platform/posix/frontend/x11/protocol.h"
#include "platform/posix/frontend/x11/requests.h"
#include "platform/posix/frontend/x11/x11_frontend.h"
#include "platform/user.h"

namespace win::frontend::x11 {
namespace {

using namespace protocol;

constexpr unsigned kLeftButton = 1, kMiddleButton = 2, kRightButton = 3;
constexpr uint32_t kLookIntervalMs = 10;
// Events taken at most in one go: a server that floods them cannot keep the program from its work.
constexpr int kMostEvents = 256;

uint8_t Modifiers(unsigned state) {
    return static_cast<uint8_t>((state & 0x01 ? kShift : 0) | (state & 0x04 ? kControl : 0) |
                                (state & 0x08 ? kAlt : 0));
}

} // namespace

void X11FrontEnd::PumpInput(bool wait) {
    // A run polls after every piece it writes: the socket is looked at every few milliseconds
    // only, which a person cannot tell from at once.
    if (!wait) {
        uint32_t ms = connection::Milliseconds();
        if (ms - lastLook_ < kLookIntervalMs) return;
        lastLook_ = ms;
    }
    bool delivered = false;
    uint8_t event[kMessageSize];
    for (int taken = 0; taken < kMostEvents;) {
        Blink();
        // A wait lasts until input comes, the caret blinking meanwhile.
        int timeout = wait && !delivered ? BlinkWait() : 0;
        if (!connection::NextEvent(event, timeout)) {
            if (timeout == 0 || connection::IsLost()) break;
            continue;
        }
        ++taken;
        if (HandleEvent(event)) delivered = true;
    }
}

bool X11FrontEnd::DeliverPointer(const uint8_t* event, MouseAction action) {
    TopWindow* window = WindowWithId(Get32(event + kInputEvent));
    if (window == nullptr) return false;
    POINT origin = Origin(*window);
    DeliverMouse(action, origin.x + static_cast<int16_t>(Get16(event + kInputEventX)),
                 origin.y + static_cast<int16_t>(Get16(event + kInputEventY)),
                 Modifiers(Get16(event + kInputState)), Get32(event + kInputTime));
    return true;
}

bool X11FrontEnd::HandleEvent(const uint8_t* event) {
    uint8_t type = event[kMessageType] & kTypeMask;
    switch (type) {
    case kKeyPress:
    case kKeyRelease: {
        inputTime_ = Get32(event + kInputTime);
        Keystroke stroke = TranslateKey(event[kInputDetail], Get16(event + kInputState));
        if (stroke.virtualKey == 0 && stroke.character == 0) return false;
        // Alt+F4 closes, as a window manager makes it do where there is one.
        if (stroke.virtualKey == VK_F4) {
            if (type == kKeyPress && stroke.modifiers == kAlt) DeliverClose();
            return type == kKeyPress;
        }
        DeliverKey(stroke.virtualKey, stroke.character, type == kKeyPress, stroke.modifiers,
                   Get32(event + kInputTime));
        return true;
    }
    case kButtonPress:
    case kButtonRelease: {
        bool press = type == kButtonPress;
        inputTime_ = Get32(event + kInputTime);
        if (event[kInputDetail] == kMiddleButton) {
            return press && DeliverPointer(event, kMouseMiddleDown);
        }
        if (event[kInputDetail] == kLeftButton) {
            return DeliverPointer(event, press ? kMouseLeftDown : kMouseLeftUp);
        }
        if (event[kInputDetail] == kRightButton) {
            return DeliverPointer(event, press ? kMouseRightDown : kMouseRightUp);
        }
        return false; // the wheel and other buttons do nothing in a dialog
    }
    case kMotionNotify:
        return DeliverPointer(event, kMouseMove);
    case kExpose:
        if (TopWindow* window = WindowWithId(Get32(event + kExposeWindow))) {
            int x = Get16(event + kExposeX), y = Get16(event + kExposeY);
            Send(window, Box{x, y, x + static_cast<int>(Get16(event + kExposeWidth)),
                             y + static_cast<int>(Get16(event + kExposeHeight))});
        }
        return false;
    case kFocusIn:
    case kFocusOut:
        // The pointer's own focus events say nothing of where the keyboard is.
        if (event[kFocusDetail] != kNotifyPointer) {
            uint32_t id = Get32(event + kFocusWindow);
            if (type == kFocusIn) {
                focusId_ = id;
            } else if (focusId_ == id) {
                focusId_ = 0;
            }
            caretOn_ = true;
            caretSince_ = connection::Milliseconds();
            ShowCaret();
        }
        return false;
    case kMapNotify:
        // The window has appeared: it takes the keyboard, as a dialog that opens does.
        if (TopWindow* window = WindowWithId(Get32(event + kMapNotifyWindow))) {
            if (window->handle == ActiveWindow()) requests::SetInputFocus(window->id);
        }
        return false;
    case kClientMessage:
        // The window manager's close button: Close for the window that takes input.
        if (Get32(event + kClientMessageType) == atoms_[kWmProtocols] &&
            Get32(event + kClientMessageData) == atoms_[kWmDeleteWindow]) {
            TopWindow* window = WindowWithId(Get32(event + kClientMessageWindow));
            if (window != nullptr && window->handle == ActiveWindow()) {
                DeliverClose();
                return true;
            }
        }
        return false;
    case kSelectionRequest:
        AnswerSelectionRequest(event);
        return false;
    case kSelectionClear:
        SelectionLost(Get32(event + kSelectionClearSelection));
        return false;
    case kMappingNotify:
        // The keyboard or its modifiers changed.
        if (event[kMappingNotifyRequest] != kMappingPointer) LoadKeymap(screen_);
        return false;
    }
    return false;
}

} // namespace win::frontend::x11
