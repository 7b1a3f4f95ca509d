// The handle table: a slot per window, the handle is the slot's number plus one.
#include "platform/windows/handles.h"

#include "platform/windows/native/native_user.h"

namespace win::windows {

namespace {

constexpr int kSlots = 256;
native::Handle slots[kSlots];

} // namespace

HWND ToProgram(native::Handle window) {
    if (window == nullptr) return 0;
    int free = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i] == window) return static_cast<HWND>(i + 1);
        if (free < 0 && (slots[i] == nullptr || !native::IsWindow(slots[i]))) free = i;
    }
    if (free < 0) return 0;
    slots[free] = window;
    return static_cast<HWND>(free + 1);
}

native::Handle ToNative(HWND window) {
    return window >= 1 && window <= kSlots ? slots[window - 1] : nullptr;
}

} // namespace win::windows
