// The server's keyboard: its keymap read with GetKeyboardMapping and GetModifierMapping, and each
// key press turned into what the window system takes, a virtual key and a character.
#pragma once

#include <cstdint>

#include "platform/frontend/frontend.h"
#include "platform/posix/frontend/x11/connection.h"

namespace win::frontend::x11 {

struct Keystroke {
    int virtualKey;     // a VK_ code, or 0 to let the window system derive it from character
    uint32_t character; // the Unicode character typed, 0 for none
    uint8_t modifiers;  // frontend::kShift, kControl, kAlt
};

// Reads the keymap (again, after a MappingNotify).
void LoadKeymap(const ScreenInfo& screen);
// The keystroke of a key event's keycode and state; virtualKey and character both 0 for a key the
// dialogs do not use (a modifier key alone, a function key).
Keystroke TranslateKey(uint8_t keycode, unsigned state);

// Keysym to Unicode: Latin-1, the Unicode keysyms and the legacy pages of the built-in table;
// 0 for keysyms that are no character.
uint32_t KeysymCharacter(uint32_t keysym);

} // namespace win::frontend::x11
