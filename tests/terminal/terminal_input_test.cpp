// The input decoder turns each byte sequence that terminals send into the key or click it stands
// for, takes exactly its bytes, and waits for the rest of a sequence that has not all arrived.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/posix/frontend/terminal_input.h"
#include "platform/user.h"

using namespace win;
using namespace win::terminal;

namespace {

// A row pairs the bytes handed to the decoder in one call with the event it must give back.
struct KeyCase {
    const char* label;
    const char* bytes;
    // How many bytes the decoder must take from the front, which can be fewer than it was given:
    // "ab" gives 1, leaving the "b" for the next call.
    size_t taken;
    // Letters use their upper-case character in either case, so "u" and "U" both expect 'U'. Zero
    // stands for a character without a key code, such as a backslash or any UTF-8 sequence here.
    uint8_t virtualKey;
    uint8_t modifiers;
    // The text is brought to one form whatever the terminal sent: LF still gives "\r" and DEL
    // gives "\b". Alt's escape byte is left out of it, and cursor keys give an empty string.
    const char* text;
};

// In the cursor-key rows the number after the semicolon is one more than the sum of the modifier
// bits, with Shift 1 and Control 4, so "1;6" is Shift and Control. The Alt rows split their
// literals because "c" and "D" are hex digits and would otherwise be read as part of the \x1b
// escape.
const KeyCase kKeyCases[] = {
    {"tab", "\t", 1, VK_TAB, 0, "\t"},
    {"shift+tab (back-tab)", "\x1b[Z", 3, VK_TAB, kShift, "\t"},
    {"enter as CR", "\r", 1, VK_RETURN, 0, "\r"},
    {"enter as LF", "\n", 1, VK_RETURN, 0, "\r"},
    {"keypad enter", "\x1bOM", 3, VK_RETURN, 0, "\r"},
    {"backspace as DEL", "\x7f", 1, VK_BACK, 0, "\b"},
    {"backspace as BS", "\x08", 1, VK_BACK, 0, "\b"},
    {"space", " ", 1, VK_SPACE, 0, " "},
    {"up", "\x1b[A", 3, VK_UP, 0, ""},
    {"down in application mode", "\x1bOB", 3, VK_DOWN, 0, ""},
    {"right", "\x1b[C", 3, VK_RIGHT, 0, ""},
    {"left", "\x1b[D", 3, VK_LEFT, 0, ""},
    {"shift+left", "\x1b[1;2D", 6, VK_LEFT, kShift, ""},
    {"ctrl+shift+right", "\x1b[1;6C", 6, VK_RIGHT, kShift | kControl, ""},
    {"home as CSI H", "\x1b[H", 3, VK_HOME, 0, ""},
    {"home as SS3 H", "\x1bOH", 3, VK_HOME, 0, ""},
    {"home as 1~", "\x1b[1~", 4, VK_HOME, 0, ""},
    {"home as 7~ (rxvt)", "\x1b[7~", 4, VK_HOME, 0, ""},
    {"end as CSI F", "\x1b[F", 3, VK_END, 0, ""},
    {"end as 4~", "\x1b[4~", 4, VK_END, 0, ""},
    {"shift+end", "\x1b[1;2F", 6, VK_END, kShift, ""},
    {"delete", "\x1b[3~", 4, VK_DELETE, 0, ""},
    {"shift+delete", "\x1b[3;2~", 6, VK_DELETE, kShift, ""},
    {"lower-case letter", "u", 1, 'U', 0, "u"},
    {"upper-case letter is shifted", "U", 1, 'U', kShift, "U"},
    {"digit", "7", 1, '7', 0, "7"},
    {"punctuation has no key code", "\\", 1, 0, 0, "\\"},
    {"alt+letter",
     "\x1b"
     "c",
     2, 'C', kAlt, "c"},
    {"alt+upper-case letter",
     "\x1b"
     "D",
     2, 'D', kAlt | kShift, "D"},
    {"ctrl+letter", "\x01", 1, 'A', kControl, "\x01"},
    {"two-byte UTF-8", "\xc3\xa9", 2, 0, 0, "\xc3\xa9"},
    {"three-byte UTF-8", "\xe2\x82\xac", 3, 0, 0, "\xe2\x82\xac"},
    {"four-byte UTF-8", "\xf0\x9f\x98\x80", 4, 0, 0, "\xf0\x9f\x98\x80"},
    {"alt+UTF-8", "\x1b\xc3\xa9", 3, 0, kAlt, "\xc3\xa9"},
    {"only the first of two keys", "ab", 1, 'A', 0, "a"},
};

TEST(TerminalInput, KeySequences) {
    for (const KeyCase& c : kKeyCases) {
        InputEvent event;
        // Passing false means more bytes may still arrive, so these sequences must be recognised
        // as complete without waiting. No row holds a zero byte, which is why strlen gives the
        // true length.
        size_t taken = DecodeInput(c.bytes, strlen(c.bytes), false, &event);
        EXPECT_EQ(taken, c.taken) << c.label;
        EXPECT_EQ(event.kind, InputKind::kKey) << c.label;
        EXPECT_EQ(event.virtualKey, c.virtualKey) << c.label;
        EXPECT_EQ(event.modifiers, c.modifiers) << c.label;
        EXPECT_STREQ(event.text, c.text) << c.label;
    }
}

struct PartialCase {
    const char* label;
    const char* bytes;
    // With final set (nothing more came): what the bytes stand for.
    size_t finalTaken;
    // kNone here means that the unfinished bytes are used up without producing a key.
    InputKind finalKind;
    uint8_t finalKey;
    uint8_t finalModifiers;
};

// Incomplete sequences wait for more bytes; when none come they are taken as they stand.
const PartialCase kPartialCases[] = {
    {"lone escape is the Escape key", "\x1b", 1, InputKind::kKey, VK_ESCAPE, 0},
    {"ESC [ alone is Alt+[", "\x1b[", 2, InputKind::kKey, 0, kAlt},
    {"cut-off cursor key", "\x1b[1;2", 5, InputKind::kNone, 0, 0},
    {"cut-off SGR mouse report", "\x1b[<0;10;", 8, InputKind::kNone, 0, 0},
    {"cut-off legacy mouse report", "\x1b[M ", 4, InputKind::kNone, 0, 0},
    {"first byte of a UTF-8 character", "\xc3", 1, InputKind::kNone, 0, 0},
    {"two of three UTF-8 bytes", "\xe2\x82", 2, InputKind::kNone, 0, 0},
};

TEST(TerminalInput, IncompleteSequencesWaitThenStandAlone) {
    for (const PartialCase& c : kPartialCases) {
        InputEvent event;
        // A result of 0 means nothing was taken: the caller keeps the bytes and tries again once
        // it has more.
        EXPECT_EQ(DecodeInput(c.bytes, strlen(c.bytes), false, &event), 0u) << c.label;
        // The same bytes with final set must now be used up completely, or a caller would be stuck
        // on them. The checks below look at the event from this second call.
        EXPECT_EQ(DecodeInput(c.bytes, strlen(c.bytes), true, &event), c.finalTaken) << c.label;
        EXPECT_EQ(event.kind, c.finalKind) << c.label;
        EXPECT_EQ(event.virtualKey, c.finalKey) << c.label;
        EXPECT_EQ(event.modifiers, c.finalModifiers) << c.label;
    }
}

// Bytes that mean nothing to a dialog are taken whole, so that they never turn into typed text.
TEST(TerminalInput, UnknownAndInvalidInputIsSwallowed) {
    const struct {
        const char* label;
        const char* bytes;
        // Only the bad part may go: for a lead byte followed by "a" this is 1, so the "a" is still
        // there to be decoded as a key.
        size_t taken;
    } cases[] = {
        {"page up", "\x1b[5~", 4},
        {"F5", "\x1b[15~", 5},
        {"F1 as SS3", "\x1bOP", 3},
        {"focus report", "\x1b[I", 3},
        {"private reply", "\x1b[?1;2c", 7},
        {"wheel up", "\x1b[<64;5;5M", 10},
        {"motion while pressed", "\x1b[<32;5;5M", 10},
        {"stray continuation byte", "\x80", 1},
        {"invalid lead byte", "\xff", 1},
        {"lead byte before ASCII",
         "\xc3"
         "a",
         1},
        {"Ctrl+Space", "\x00", 1},
    };
    for (const auto& c : cases) {
        InputEvent event;
        // The Ctrl+Space row is a single zero byte, for which strlen would return 0, so its length
        // is set by hand.
        size_t length = c.bytes[0] == 0 ? 1 : strlen(c.bytes);
        EXPECT_EQ(DecodeInput(c.bytes, length, false, &event), c.taken) << c.label;
        // kNone together with a nonzero count tells ignored input apart from input that is still
        // incomplete, where the count is 0.
        EXPECT_EQ(event.kind, InputKind::kNone) << c.label;
    }
}

// Escape before a printable character means Alt, but a control byte such as Tab does not join it.
// The second byte settles the matter, so Escape is reported at once even though final is false.
TEST(TerminalInput, EscapeBeforeAControlKeyIsEscapeThenThatKey) {
    const char bytes[] = "\x1b\t";
    InputEvent event;
    ASSERT_EQ(DecodeInput(bytes, 2, false, &event), 1u);
    EXPECT_EQ(event.virtualKey, VK_ESCAPE);
    // Decoding goes on after the one byte taken, and the reused event must be overwritten with the
    // new key.
    ASSERT_EQ(DecodeInput(bytes + 1, 1, false, &event), 1u);
    EXPECT_EQ(event.virtualKey, VK_TAB);
}

// Both report formats count cells from 1 while the event counts from 0, so SGR "12;5" becomes
// column 11, row 4. The legacy format also adds 32 to each value: "+" is 43, giving column 10, and
// "%" is 37, giving row 4.
TEST(TerminalInput, MouseReports) {
    const struct {
        const char* label;
        const char* bytes;
        size_t taken;
        // The modifier bits are taken out of the button number, so SGR code 4 is button 0 with
        // kShift. A legacy release, "#" or 35 - 32 = 3, does not say which button it was, and 0 is
        // expected.
        uint8_t button;
        // SGR reports differ only in their last letter, "M" for a press and "m" for a release.
        bool pressed;
        // Columns need more than a byte: the SGR row expects 299, while a legacy coordinate byte
        // ends at 255 - 32 = 223.
        int16_t column, row;
        uint8_t modifiers;
    } cases[] = {
        {"SGR left press", "\x1b[<0;12;5M", 10, 0, true, 11, 4, 0},
        {"SGR left release", "\x1b[<0;12;5m", 10, 0, false, 11, 4, 0},
        {"SGR right press", "\x1b[<2;1;1M", 9, 2, true, 0, 0, 0},
        {"SGR shift+click", "\x1b[<4;3;4M", 9, 0, true, 2, 3, kShift},
        {"SGR beyond column 223", "\x1b[<0;300;40M", 12, 0, true, 299, 39, 0},
        {"legacy press", "\x1b[M !!", 6, 0, true, 0, 0, 0},
        {"legacy release", "\x1b[M#+%", 6, 0, false, 10, 4, 0},
    };
    for (const auto& c : cases) {
        InputEvent event;
        EXPECT_EQ(DecodeInput(c.bytes, strlen(c.bytes), false, &event), c.taken) << c.label;
        EXPECT_EQ(event.kind, InputKind::kMouse) << c.label;
        EXPECT_EQ(event.button, c.button) << c.label;
        EXPECT_EQ(event.pressed, c.pressed) << c.label;
        EXPECT_EQ(event.column, c.column) << c.label;
        EXPECT_EQ(event.row, c.row) << c.label;
        EXPECT_EQ(event.modifiers, c.modifiers) << c.label;
    }
}

} // namespace
