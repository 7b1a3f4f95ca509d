// The terminal input decoder. Texts follow what Windows' TranslateMessage makes of the key: Enter,
// Tab, Backspace, Escape and Ctrl+letter type their control character, cursor keys type nothing.
#include "platform/posix/frontend/terminal_input.h"

#include "platform/common/utf8.h"
#include "platform/user.h"

namespace win::terminal {

namespace {

constexpr char kEsc = 0x1B;
constexpr int kMaxParameters = 4;

void SetKey(InputEvent* event, uint8_t virtualKey, uint8_t modifiers, char typed) {
    event->kind = InputKind::kKey;
    event->virtualKey = virtualKey;
    event->modifiers = modifiers;
    event->text[0] = typed;
    event->text[1] = 0;
}

// One character (no ESC in front). Returns bytes taken, 0 when incomplete.
size_t DecodeCharacter(const char* bytes, size_t length, bool final, InputEvent* event) {
    unsigned char c = static_cast<unsigned char>(bytes[0]);
    switch (c) {
    case '\t':
        SetKey(event, VK_TAB, 0, '\t');
        return 1;
    case '\r':
    case '\n':
        SetKey(event, VK_RETURN, 0, '\r');
        return 1;
    case 0x7F:
    case 0x08:
        SetKey(event, VK_BACK, 0, '\b');
        return 1;
    case kEsc:
        SetKey(event, VK_ESCAPE, 0, kEsc);
        return 1;
    case ' ':
        SetKey(event, VK_SPACE, 0, ' ');
        return 1;
    default:
        break;
    }
    if (c >= 0x01 && c <= 0x1A) {
        SetKey(event, static_cast<uint8_t>('A' + c - 1), kControl, static_cast<char>(c));
        return 1;
    }
    if (c < 0x20) return 1; // Ctrl+Space and the like: nothing a dialog uses
    size_t size = static_cast<size_t>(utf8::SequenceLength(c));
    if (size == 0) return 1; // a stray continuation or invalid lead byte
    if (size > length) {
        for (size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return 1;
        }
        return final ? length : 0;
    }
    for (size_t i = 1; i < size; ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return 1;
    }
    event->kind = InputKind::kKey;
    event->modifiers = 0;
    event->virtualKey = 0;
    if (c >= 'a' && c <= 'z') event->virtualKey = static_cast<uint8_t>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') {
        event->virtualKey = c;
        event->modifiers = kShift;
    }
    if (c >= '0' && c <= '9') event->virtualKey = c;
    for (size_t i = 0; i < size; ++i)
        event->text[i] = bytes[i];
    event->text[size] = 0;
    return size;
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 control).
uint8_t Modifiers(int parameter) {
    if (parameter < 2) return 0;
    int bits = parameter - 1;
    return static_cast<uint8_t>(((bits & 1) ? kShift : 0) | ((bits & 2) ? kAlt : 0) |
                                ((bits & 4) ? kControl : 0));
}

// The key of a CSI or SS3 final byte, 0 for none.
uint8_t FinalKey(char final) {
    switch (final) {
    case 'A':
        return VK_UP;
    case 'B':
        return VK_DOWN;
    case 'C':
        return VK_RIGHT;
    case 'D':
        return VK_LEFT;
    case 'H':
        return VK_HOME;
    case 'F':
        return VK_END;
    case 'Z':
        return VK_TAB; // back-tab
    case 'M':
        return VK_RETURN; // keypad Enter (SS3 only)
    default:
        return 0;
    }
}

// The key of "CSI n ~", 0 for none.
uint8_t TildeKey(int number) {
    switch (number) {
    case 1:
    case 7:
        return VK_HOME;
    case 4:
    case 8:
        return VK_END;
    case 3:
        return VK_DELETE;
    default:
        return 0; // Insert, Page Up/Down and function keys do nothing in a dialog
    }
}

void SetMouse(InputEvent* event, int code, int column, int row, bool pressed) {
    event->modifiers = static_cast<uint8_t>(((code & 4) ? kShift : 0) | ((code & 8) ? kAlt : 0) |
                                            ((code & 16) ? kControl : 0));
    // Wheel turns (64, 65) and motion reports (32) are not clicks.
    if ((code & (32 | 64 | 128)) != 0) return;
    event->kind = InputKind::kMouse;
    event->button = static_cast<uint8_t>((code & 3) == 3 ? 0 : code & 3);
    event->pressed = pressed && (code & 3) != 3;
    event->column = static_cast<int16_t>(column > 0 ? column - 1 : 0);
    event->row = static_cast<int16_t>(row > 0 ? row - 1 : 0);
}

// bytes[0..1] is "ESC [". Returns bytes taken, 0 when incomplete.
size_t DecodeCsi(const char* bytes, size_t length, bool final, InputEvent* event) {
    size_t at = 2;
    if (at < length && bytes[at] == 'M') { // legacy mouse report: three raw bytes follow
        if (length < 6) return final ? length : 0;
        auto raw = [&](size_t i) { return static_cast<unsigned char>(bytes[i]) - 32; };
        SetMouse(event, raw(3), raw(4), raw(5), true);
        return 6;
    }
    char prefix = 0;
    if (at < length &&
        (bytes[at] == '<' || bytes[at] == '?' || bytes[at] == '>' || bytes[at] == '=')) {
        prefix = bytes[at++];
    }
    int parameters[kMaxParameters] = {};
    int count = 0;
    bool digits = false;
    for (; at < length; ++at) {
        char c = bytes[at];
        if (c >= '0' && c <= '9') {
            if (count < kMaxParameters && parameters[count] < 10000) {
                parameters[count] = parameters[count] * 10 + (c - '0');
            }
            digits = true;
        } else if (c == ';' || c == ':') {
            ++count;
            digits = false;
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter or intermediate bytes: carried over, meaning unknown
        } else if (c >= 0x40 && c <= 0x7E) {
            if (digits || count > 0) ++count;
            size_t taken = at + 1;
            if (prefix == '<') {
                if ((c == 'M' || c == 'm') && count >= 3) {
                    SetMouse(event, parameters[0], parameters[1], parameters[2], c == 'M');
                }
                return taken;
            }
            if (prefix != 0) return taken;
            if (c == '~' && (parameters[0] == 200 || parameters[0] == 201)) {
                event->kind = parameters[0] == 200 ? InputKind::kPasteStart : InputKind::kPasteEnd;
                return taken;
            }
            uint8_t key = c == '~' ? TildeKey(parameters[0]) : (c == 'M' ? 0 : FinalKey(c));
            if (key == 0) return taken;
            uint8_t modifiers = Modifiers(c == '~' || count >= 2 ? parameters[1] : 0);
            if (c == 'Z') modifiers |= kShift;
            SetKey(event, key, modifiers, key == VK_TAB ? '\t' : 0);
            return taken;
        } else {
            return at; // a control byte breaks the sequence off; it is decoded on its own
        }
    }
    if (!final) return 0;
    if (length == 2) { // ESC [ alone: Alt+[
        SetKey(event, 0, kAlt, '[');
        return 2;
    }
    return length;
}

} // namespace

size_t DecodeInput(const char* bytes, size_t length, bool final, InputEvent* event) {
    *event = InputEvent{};
    if (length == 0) return 0;
    if (bytes[0] != kEsc) return DecodeCharacter(bytes, length, final, event);
    if (length == 1) {
        if (!final) return 0;
        SetKey(event, VK_ESCAPE, 0, kEsc);
        return 1;
    }
    char second = bytes[1];
    if (second == '[') return DecodeCsi(bytes, length, final, event);
    if (second == 'O') {
        if (length < 3) {
            if (!final) return 0;
            SetKey(event, 'O', kAlt | kShift, 'O');
            return 2;
        }
        uint8_t key = FinalKey(bytes[2]);
        if (key != 0) SetKey(event, key, 0, key == VK_RETURN ? '\r' : 0);
        return 3;
    }
    unsigned char c = static_cast<unsigned char>(second);
    if (c <= 0x20 || c == 0x7F) { // ESC before a control key: the Escape key, then that key
        SetKey(event, VK_ESCAPE, 0, kEsc);
        return 1;
    }
    // ESC before a character: the terminal's form of Alt with that key.
    size_t taken = DecodeCharacter(bytes + 1, length - 1, final, event);
    if (taken == 0) return 0;
    if (event->kind == InputKind::kKey) event->modifiers |= kAlt;
    return taken + 1;
}

} // namespace win::terminal
