// Translating the Windows 3.x message shapes (messages.h).
#include "platform/windows/messages.h"

#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/windows/handles.h"
#include "platform/windows/native/native_user.h"

namespace win::windows {

namespace {

// The Win32 numbers of the Windows 3.x edit and button messages, from WM_USER on.
constexpr unsigned kEditMessages[] = {
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA,
    0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5};
constexpr unsigned kButtonMessages[] = {0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4};

// The whole class name must match, without regard to case, so a control of a class derived under
// another name counts as neither Edit nor Button.
bool IsClass(native::Handle window, const char* name) {
    char found[16];
    native::ClassName(window, found, sizeof found);
    return lstrcmpi(found, name) == 0;
}

} // namespace

Win32Message ToWin32(native::Handle window, UINT message, WPARAM wParam, LPARAM lParam) {
    Win32Message out = {message, wParam, lParam};
    if (message < WM_USER) return out;
    // The class decides what an offset means: WM_USER + 1 becomes 0x00B1 for an edit control but
    // 0x00F1 for a button. A number outside the class's table goes through unchanged.
    unsigned index = message - WM_USER;
    if (index < sizeof kEditMessages / sizeof kEditMessages[0] && IsClass(window, "Edit")) {
        out.message = kEditMessages[index];
        if (message == EM_SETSEL) { // Windows 3.x: start and end in lParam's words
            out.wParam = static_cast<uint16_t>(lParam);
            // The sign extension matters: lParam 0xFFFF0000 gives start 0 and end -1, which Win32
            // takes as all the text; zero-extended, the end would be 65535.
            out.lParam = static_cast<int16_t>(static_cast<uint32_t>(lParam) >> 16);
        }
    } else if (index < sizeof kButtonMessages / sizeof kButtonMessages[0] &&
               IsClass(window, "Button")) {
        out.message = kButtonMessages[index];
    }
    return out;
}

void CommandToProgram(native::WParam wParam, native::LParam lParam, WPARAM* id, LPARAM* packed) {
    *id = static_cast<WPARAM>(wParam & 0xFFFF);
    // A control met here for the first time gets its table slot now. With handle 5, wParam
    // 0x03000065 yields id 0x65 and packed 0x03000005.
    HWND control = ToProgram(reinterpret_cast<native::Handle>(lParam));
    *packed = static_cast<LPARAM>(control | (static_cast<uint32_t>((wParam >> 16) & 0xFFFF) << 16));
}

} // namespace win::windows
