// The terminal's input bytes turned into key and mouse events: control characters, CSI and SS3
// key sequences (with xterm's modifier parameter), ESC-prefixed keys as Alt, SGR (1006) and legacy
// (1000) mouse reports, the marks of a bracketed paste (2004), and UTF-8 characters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win::terminal {

// The same bits as the front-end interface's modifiers.
constexpr uint8_t kShift = 0x01;
constexpr uint8_t kControl = 0x02;
constexpr uint8_t kAlt = 0x04;

enum class InputKind : uint8_t {
    kNone,       // bytes consumed that mean nothing here (an unknown sequence, a wheel turn)
    kKey,        // a key press
    kMouse,      // a button pressed or released
    kPasteStart, // bracketed paste: what follows up to kPasteEnd was pasted, not typed
    kPasteEnd,
};

struct InputEvent {
    InputKind kind;
    uint8_t modifiers;  // kShift, kAlt, kControl as far as the terminal tells them
    uint8_t virtualKey; // VK_ code: letters 'A'..'Z', digits '0'..'9', or 0 for none
    char text[5];       // the UTF-8 character the key types, terminated; empty for none
    uint8_t button;     // mouse: 0 left, 1 middle, 2 right
    bool pressed;       // mouse: true for a press, false for a release
    int16_t column;     // mouse: 0-based cell
    int16_t row;
};

// Decodes the first event in bytes[0..length). Returns the number of bytes it took, or 0 when they
// begin a sequence that is not complete yet. With final set no more bytes are coming soon, so an
// incomplete sequence is taken as what it stands for (a lone ESC is the Escape key, ESC and a
// character an Alt key) and the result is never 0 for length > 0.
size_t DecodeInput(const char* bytes, size_t length, bool final, InputEvent* event);

} // namespace win::terminal
