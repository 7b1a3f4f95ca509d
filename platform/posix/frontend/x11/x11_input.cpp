// Input: the server's events turned into the window system's raw input. Pictures are shown again
// on Expose from what the program holds, without painting anew.
#include <ctime>

#include "platform/posix/frontend/x11/keyboard.h"
#include "platform/posix/frontend/x11/requests.h"
#include "platform/posix/frontend/x11/x11_frontend.h"
#include "platform/user.h"

namespace win::frontend::x11 {
namespace {

enum EventType : uint8_t {
    kKeyPress = 2,
    kKeyRelease = 3,
    kButtonPress = 4,
    kButtonRelease = 5,
    kMotionNotify = 6,
    kExpose = 12,
    kMapNotify = 19,
    kClientMessage = 33,
    kMappingNotify = 34,
};

constexpr unsigned kLeftButton = 1, kRightButton = 3;
constexpr uint32_t kLookIntervalMs = 10;

uint8_t Modifiers(unsigned state) {
    return static_cast<uint8_t>((state & 0x01 ? kShift : 0) | (state & 0x04 ? kControl : 0) |
                                (state & 0x08 ? kAlt : 0));
}

} // namespace

void X11FrontEnd::PumpInput(bool wait) {
    // A run polls after every piece it writes: the socket is looked at every few milliseconds
    // only, which a person cannot tell from at once.
    if (!wait) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint32_t ms = static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
        if (ms - lastLook_ < kLookIntervalMs) return;
        lastLook_ = ms;
    }
    bool delivered = false;
    uint8_t event[32];
    while (connection::NextEvent(event, wait && !delivered ? -1 : 0)) {
        if (HandleEvent(event)) delivered = true;
    }
}

bool X11FrontEnd::DeliverPointer(const uint8_t* event, MouseAction action) {
    TopWindow* window = WindowWithId(Get32(event + 12));
    if (window == nullptr) return false;
    POINT origin = Origin(*window);
    DeliverMouse(action, origin.x + static_cast<int16_t>(Get16(event + 24)),
                 origin.y + static_cast<int16_t>(Get16(event + 26)), Modifiers(Get16(event + 28)),
                 Get32(event + 4));
    return true;
}

bool X11FrontEnd::HandleEvent(const uint8_t* event) {
    switch (event[0] & 0x7F) {
    case kKeyPress:
    case kKeyRelease: {
        Keystroke stroke = TranslateKey(event[1], Get16(event + 28));
        if (stroke.virtualKey == 0 && stroke.character == 0) return false;
        DeliverKey(stroke.virtualKey, stroke.character, (event[0] & 0x7F) == kKeyPress,
                   stroke.modifiers, Get32(event + 4));
        return true;
    }
    case kButtonPress:
    case kButtonRelease: {
        bool press = (event[0] & 0x7F) == kButtonPress;
        if (event[1] == kLeftButton) {
            return DeliverPointer(event, press ? kMouseLeftDown : kMouseLeftUp);
        }
        if (event[1] == kRightButton) {
            return DeliverPointer(event, press ? kMouseRightDown : kMouseRightUp);
        }
        return false; // the wheel and other buttons do nothing in a dialog
    }
    case kMotionNotify:
        return DeliverPointer(event, kMouseMove);
    case kExpose:
        if (TopWindow* window = WindowWithId(Get32(event + 4))) {
            int x = Get16(event + 8), y = Get16(event + 10);
            Send(window, Box{x, y, x + static_cast<int>(Get16(event + 12)),
                             y + static_cast<int>(Get16(event + 14))});
        }
        return false;
    case kMapNotify:
        // The window has appeared: it takes the keyboard, as a dialog that opens does.
        if (TopWindow* window = WindowWithId(Get32(event + 8))) {
            if (window->handle == ActiveWindow()) requests::SetInputFocus(window->id);
        }
        return false;
    case kClientMessage:
        // The window manager's close button: Close for the window that takes input.
        if (Get32(event + 8) == atoms_[kWmProtocols] &&
            Get32(event + 12) == atoms_[kWmDeleteWindow]) {
            TopWindow* window = WindowWithId(Get32(event + 4));
            if (window != nullptr && window->handle == ActiveWindow()) {
                DeliverClose();
                return true;
            }
        }
        return false;
    case kMappingNotify:
        if (event[4] != 2) LoadKeymap(screen_); // the keyboard or its modifiers changed
        return false;
    }
    return false;
}

} // namespace win::frontend::x11
