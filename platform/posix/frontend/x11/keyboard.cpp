// Key events to keystrokes, by the core protocol's rules: the keysym list of a keycode holds
// group 1 (columns 0 and 1: unshifted, shifted) and group 2 (columns 2 and 3, chosen by the
// modifier that carries Mode_switch or ISO_Level3_Shift); an empty shifted column means the
// upper case of the unshifted one; Lock (Caps Lock) gives upper case letters, and Num Lock the
// keypad's digits.
#include "platform/posix/frontend/x11/keyboard.h"

#include <cstdlib>

#include "platform/posix/frontend/x11/builtin_tables.h"
#include "platform/posix/frontend/x11/protocol.h"
#include "platform/user.h"

namespace win::frontend::x11 {
namespace {

constexpr unsigned kShiftMask = 0x01, kLockMask = 0x02, kControlMask = 0x04, kMod1Mask = 0x08;

uint32_t* keysyms; // keysymsPerKeycode entries for each keycode from minKeycode
unsigned keysymsPerKeycode;
uint8_t minKeycode, maxKeycode;
unsigned groupMask; // the modifiers that select group 2
unsigned numLockMask;

// Keysyms of the keys that are no character but that the dialogs use.
struct KeyName {
    uint16_t keysym; // 0xFFxx and 0xFExx keysyms, low 16 bits
    uint8_t virtualKey;
    uint8_t character;
};
constexpr KeyName kKeys[] = {
    {0xFF08, VK_BACK, '\b'},   {0xFF09, VK_TAB, '\t'},    {0xFE20, VK_TAB, '\t'}, // ISO_Left_Tab
    {0xFF0D, VK_RETURN, '\r'}, {0xFF8D, VK_RETURN, '\r'}, {0xFF1B, VK_ESCAPE, 27},
    {0xFF50, VK_HOME, 0},      {0xFF95, VK_HOME, 0},      {0xFF51, VK_LEFT, 0},
    {0xFF96, VK_LEFT, 0},      {0xFF52, VK_UP, 0},        {0xFF97, VK_UP, 0},
    {0xFF53, VK_RIGHT, 0},     {0xFF98, VK_RIGHT, 0},     {0xFF54, VK_DOWN, 0},
    {0xFF99, VK_DOWN, 0},      {0xFF57, VK_END, 0},       {0xFF9C, VK_END, 0},
    {0xFFFF, VK_DELETE, 0},    {0xFF9F, VK_DELETE, 0},    {0xFF63, VK_INSERT, 0},
    {0xFF9E, VK_INSERT, 0},    {0xFFC1, VK_F4, 0},
};

bool IsKeypadDigitOrPoint(uint32_t keysym) {
    return (keysym >= 0xFFB0 && keysym <= 0xFFB9) || keysym == 0xFFAE || keysym == 0xFFAC;
}

// A character with a case: what Caps Lock changes.
bool IsLetter(uint32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c < 0x2000 && c != 0xD7 && c != 0xF7);
}

uint32_t Keysym(uint8_t keycode, unsigned column) {
    if (keysyms == nullptr || keycode < minKeycode || keycode > maxKeycode ||
        column >= keysymsPerKeycode) {
        return 0;
    }
    return keysyms[(keycode - minKeycode) * keysymsPerKeycode + column];
}

void LoadModifiers() {
    using namespace protocol;
    groupMask = numLockMask = 0;
    connection::Request(kGetModifierMapping, 0, kGetModifierMappingSize / 4);
    const uint8_t* reply = connection::Reply(connection::LastSequence());
    if (reply == nullptr) return;
    unsigned perModifier = reply[kModifierReplyPerModifier];
    if (8 * perModifier > connection::ReplySize(reply) - kModifierReplyKeycodes) return;
    for (unsigned modifier = 0; modifier < 8; ++modifier) {
        for (unsigned i = 0; i < perModifier; ++i) {
            uint8_t keycode = reply[kModifierReplyKeycodes + modifier * perModifier + i];
            for (unsigned column = 0; column < keysymsPerKeycode && keycode != 0; ++column) {
                uint32_t keysym = Keysym(keycode, column);
                if (keysym == 0xFF7E || keysym == 0xFE03) groupMask |= 1u << modifier;
                if (keysym == 0xFF7F) numLockMask |= 1u << modifier;
            }
        }
    }
}

} // namespace

void LoadKeymap(const ScreenInfo& screen) {
    using namespace protocol;
    minKeycode = screen.minKeycode;
    maxKeycode = screen.maxKeycode;
    unsigned keycodes = maxKeycode - minKeycode + 1u; // the setup holds min <= max
    uint8_t* request = connection::Request(kGetKeyboardMapping, 0, kGetKeyboardMappingSize / 4);
    request[kKeyboardMappingFirst] = minKeycode;
    request[kKeyboardMappingCount] = static_cast<uint8_t>(keycodes);
    const uint8_t* reply = connection::Reply(connection::LastSequence());
    free(keysyms);
    keysyms = nullptr;
    if (reply == nullptr) return;
    keysymsPerKeycode = reply[kKeyboardReplyPerKeycode];
    // Both counts are at most 8 bits wide; the reply must hold every keysym they make.
    unsigned count = keycodes * keysymsPerKeycode;
    if (count == 0 || 4 * count > connection::ReplySize(reply) - kKeyboardReplyKeysyms) return;
    keysyms = static_cast<uint32_t*>(malloc(4 * count));
    if (keysyms == nullptr) return;
    for (unsigned i = 0; i < count; ++i)
        keysyms[i] = Get32(reply + kKeyboardReplyKeysyms + 4 * i);
    LoadModifiers();
}

uint32_t KeysymCharacter(uint32_t keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
    if ((keysym & 0xFF000000) == 0x01000000) return keysym & 0x00FFFFFF;
    if (keysym == 0x20AC) return 0x20AC; // EuroSign
    if (keysym >= 0x13BC && keysym <= 0x13BE) {
        static constexpr uint16_t kLatin9[] = {0x152, 0x153, 0x178}; // OE, oe, Ydiaeresis
        return kLatin9[keysym - 0x13BC];
    }
    if (keysym == 0xFF80) return ' ';                                 // KP_Space
    if (keysym >= 0xFFAA && keysym <= 0xFFB9) return keysym - 0xFF80; // keypad * + , - . / 0-9
    if (keysym == 0xFFBD) return '=';
    const uint8_t* tables = BuiltinTables();
    unsigned low = keysym & 0xFF;
    if (tables == nullptr || keysym > 0x7FF || low < 0xA0) return 0;
    for (unsigned page = 0; page < kKeysymPageCount; ++page) {
        if (kKeysymPages[page] != keysym >> 8) continue;
        const uint8_t* distance = tables + kKeysymPagesOffset + page * 96 + low - 0xA0;
        return ((distance[0] | unsigned{distance[kKeysymCount]} << 8) + low) & 0xFFFF;
    }
    return 0;
}

Keystroke TranslateKey(uint8_t keycode, unsigned state) {
    Keystroke stroke = {};
    if (state & kShiftMask) stroke.modifiers |= kShift;
    if (state & kControlMask) stroke.modifiers |= kControl;
    if (state & kMod1Mask) stroke.modifiers |= kAlt;
    // The XKB group in bits 13-14, or a modifier bound to the second group.
    bool group2 = ((state >> 13) & 3) != 0 || (state & groupMask) != 0;
    unsigned base = group2 && (Keysym(keycode, 2) != 0 || Keysym(keycode, 3) != 0) ? 2 : 0;
    uint32_t unshifted = Keysym(keycode, base);
    uint32_t shifted = Keysym(keycode, base + 1);
    if (shifted == 0) shifted = unshifted;
    bool shift = (state & kShiftMask) != 0;
    if ((state & numLockMask) && IsKeypadDigitOrPoint(shifted)) shift = !shift;
    uint32_t keysym = shift ? shifted : unshifted;
    uint32_t c = KeysymCharacter(keysym);
    // Caps Lock gives the shifted letter of a key whose two columns are a letter's two cases.
    if ((state & kLockMask) && !shift && c != 0 && IsLetter(c) &&
        IsLetter(KeysymCharacter(shifted)) && shifted != unshifted) {
        c = KeysymCharacter(shifted);
    } else if ((state & kLockMask) && c >= 'a' && c <= 'z') {
        c -= 'a' - 'A';
    }
    if (c != 0) {
        // Control with a letter types its control character, which no field takes.
        if (state & kControlMask) {
            bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
            stroke.virtualKey = letter ? static_cast<int>(c & ~0x20u) : 0;
            c = letter ? c & 0x1F : 0;
        }
        stroke.character = c;
        return stroke;
    }
    for (const KeyName& key : kKeys) {
        if (key.keysym == (keysym & 0xFFFF) && (keysym >> 16) == 0) {
            stroke.virtualKey = key.virtualKey;
            stroke.character = key.character;
        }
    }
    return stroke;
}

} // namespace win::frontend::x11
