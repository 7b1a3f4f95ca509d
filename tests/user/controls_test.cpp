// The edit field's editing keys, limit, selection and clipboard, and how statics and buttons show
// their text (mnemonic underline, "&&", word wrap).
#include <algorithm>
#include <cstdlib>

#include "platform/common/utf8.h"
#include "support/test_screen.h"

namespace tarvel_test {
namespace {

// One run of the edit field: its starting text and limit, how the focus gets there, the keys sent
// and the text they must leave. Characters are given as code points, while the field's text is
// UTF-8 bytes.
struct EditCase {
    const char* label;
    const char* start; // the field's text before, set with SetDlgItemText
    bool byKeyboard;   // the focus arrives by Tab (whole text selected) instead of a click
    unsigned limit;    // EM_LIMITTEXT, 0 for none
    std::vector<std::pair<int, uint32_t>> keys; // virtual key (0: typed character) and character
    const char* expected;
};

// Stands in the key's place in a pair when only a character is typed.
constexpr int kChar = 0;

TEST(Edit, EditingKeys) {
    // The limit counts bytes. With "ab" and a limit of 3, the character 0xE9 needs two bytes,
    // would make 4 and is refused whole; 'c' then fits and gives "abc". The caret moves by
    // characters: from the end of "\xC3\xA9z" one Left passes 'z', the next passes both bytes of
    // the accented letter, and 'x' lands in front.
    const EditCase kCases[] = {
        {"typing appends", "", false, 0, {{kChar, 'a'}, {kChar, 'b'}, {kChar, 'c'}}, "abc"},
        {"Home then typing inserts in front",
         "abc",
         false,
         0,
         {{VK_END, 0}, {VK_HOME, 0}, {kChar, 'x'}},
         "xabc"},
        {"Left then Backspace", "abc", false, 0, {{VK_END, 0}, {VK_LEFT, 0}, {VK_BACK, 8}}, "ac"},
        {"Delete at the start", "abc", false, 0, {{VK_HOME, 0}, {VK_DELETE, 0}}, "bc"},
        {"Right then Delete", "abc", false, 0, {{VK_HOME, 0}, {VK_RIGHT, 0}, {VK_DELETE, 0}}, "ac"},
        {"Backspace at the start does nothing",
         "abc",
         false,
         0,
         {{VK_HOME, 0}, {VK_BACK, 8}},
         "abc"},
        {"the limit stops typing",
         "",
         false,
         5,
         {{kChar, '1'}, {kChar, '2'}, {kChar, '3'}, {kChar, '4'}, {kChar, '5'}, {kChar, '6'}},
         "12345"},
        {"a two-byte character is not split at the limit",
         "ab",
         false,
         3,
         {{VK_END, 0}, {kChar, 0xE9}, {kChar, 'c'}},
         "abc"},
        {"Backspace removes a whole character",
         "a\xC3\xA9",
         false,
         0,
         {{VK_END, 0}, {VK_BACK, 8}},
         "a"},
        {"Left steps over a whole character",
         "\xC3\xA9z",
         false,
         0,
         {{VK_END, 0}, {VK_LEFT, 0}, {VK_LEFT, 0}, {kChar, 'x'}},
         "x\xC3\xA9z"},
        {"typing replaces text selected by the keyboard",
         "/old/folder",
         true,
         0,
         {{kChar, 'n'}},
         "n"},
        {"Backspace deletes the selection", "/old", true, 0, {{VK_BACK, 8}}, ""},
        {"an arrow ends the selection", "abc", true, 0, {{VK_LEFT, 0}, {kChar, 'x'}}, "xabc"},
    };
    for (const EditCase& c : kCases) {
        SCOPED_TRACE(c.label);
        TestScreen screen;
        DialogLog log;
        // Runs while the dialog starts, so text and limit are in place before the first key.
        log.onInit = [&](HWND dialog) {
            SetDlgItemText(dialog, 106, c.start);
            if (c.limit != 0) SendDlgItemMessage(dialog, 106, EM_LIMITTEXT, c.limit, 0);
        };
        std::string text;
        screen.Then([&] {
            if (c.byKeyboard) {
                // 102 is the tab stop after 106, so Shift+Tab goes back into the field and selects
                // its whole text. A single typed 'n' then replaces all of "/old/folder".
                SetFocus(GetDlgItem(log.dialog, 102));
                screen.Key(VK_TAB, '\t', kShift);
            } else {
                // Where the click puts the caret does not matter: the clicked cases with a
                // starting text begin with Home or End.
                screen.Click(GetDlgItem(log.dialog, 106));
            }
        });
        screen.Then([&] {
            for (auto [key, character] : c.keys)
                screen.Key(key, character);
        });
        screen.Then([&] {
            // Read before EndDialog, since the controls go away with the dialog.
            text = TextOf(GetDlgItem(log.dialog, 106));
            EndDialog(log.dialog, 0);
        });
        RunMainDialog(log);
        EXPECT_EQ(text, c.expected);
    }
}

struct Stroke {
    int virtualKey; // kChar: a typed character
    uint32_t character;
    uint8_t modifiers = 0;
};

struct SelectionCase {
    const char* label;
    const char* clipboard; // what Ctrl+V and Shift+Insert paste
    unsigned limit;        // EM_LIMITTEXT, 0 for none
    std::vector<Stroke> keys;
    const char* text;     // the field's text after the keys
    int from, to;         // the selection after them (the caret alone: from == to)
    const char* copied;   // what was offered as copied, "" for nothing
    const char* selected; // what was offered as the primary selection last, "" for nothing
};

// Selection by Shift and the caret's keys, Ctrl+A, and the clipboard's keys, from "abcd".
TEST(Edit, SelectionAndTheClipboardByKeys) {
    const Stroke kEnd = {VK_END, 0}, kHome = {VK_HOME, 0};
    const Stroke kShiftLeft = {VK_LEFT, 0, kShift}, kShiftRight = {VK_RIGHT, 0, kShift};
    const Stroke kCtrlA = {'A', 1, kControl}, kCtrlC = {'C', 3, kControl};
    const Stroke kCtrlX = {'X', 0x18, kControl}, kCtrlV = {'V', 0x16, kControl};
    const SelectionCase kCases[] = {
        {"Shift+Left selects backwards",
         "",
         0,
         {kEnd, kShiftLeft, kShiftLeft},
         "abcd",
         2,
         4,
         "",
         "cd"},
        {"Shift+Home selects to the start",
         "",
         0,
         {kEnd, {VK_HOME, 0, kShift}},
         "abcd",
         0,
         4,
         "",
         "abcd"},
        {"Shift+End selects to the end",
         "",
         0,
         {kHome, {VK_RIGHT, 0}, {VK_END, 0, kShift}},
         "abcd",
         1,
         4,
         "",
         "bcd"},
        {"Shift+Left after Shift+Right shrinks the selection",
         "",
         0,
         {kHome, kShiftRight, kShiftRight, kShiftLeft},
         "abcd",
         0,
         1,
         "",
         "a"},
        {"Left without Shift leaves a selection at its start",
         "",
         0,
         {kEnd, kShiftLeft, kShiftLeft, {VK_LEFT, 0}},
         "abcd",
         2,
         2,
         "",
         "cd"},
        {"typing replaces the selection",
         "",
         0,
         {kEnd, kShiftLeft, {kChar, 'x'}},
         "abcx",
         4,
         4,
         "",
         "d"},
        {"Ctrl+A selects everything", "", 0, {kHome, kCtrlA}, "abcd", 0, 4, "", "abcd"},
        {"Ctrl+C copies the selection",
         "",
         0,
         {kEnd, kShiftLeft, kShiftLeft, kCtrlC},
         "abcd",
         2,
         4,
         "cd",
         "cd"},
        {"Ctrl+Insert copies",
         "",
         0,
         {kEnd, kShiftLeft, {VK_INSERT, 0, kControl}},
         "abcd",
         3,
         4,
         "d",
         "d"},
        {"Ctrl+C without a selection copies nothing", "", 0, {kEnd, kCtrlC}, "abcd", 4, 4, "", ""},
        {"Ctrl+X cuts", "", 0, {kEnd, kShiftLeft, kShiftLeft, kCtrlX}, "ab", 2, 2, "cd", "cd"},
        {"Shift+Delete cuts",
         "",
         0,
         {kHome, kShiftRight, {VK_DELETE, 0, kShift}},
         "bcd",
         0,
         0,
         "a",
         "a"},
        {"Ctrl+V pastes at the caret", "/x", 0, {kHome, kCtrlV}, "/xabcd", 2, 2, "", ""},
        {"Shift+Insert pastes over the selection",
         "Z",
         0,
         {kCtrlA, {VK_INSERT, 0, kShift}},
         "Z",
         1,
         1,
         "",
         "abcd"},
        {"a paste drops control characters",
         "/tmp/a\tb\n",
         0,
         {kCtrlA, kCtrlV},
         "/tmp/ab",
         7,
         7,
         "",
         "abcd"},
        {"a paste stops at the limit, on a whole character",
         "\xC3\xA9\xC3\xA9",
         7,
         {kEnd, kCtrlV},
         "abcd\xC3\xA9",
         6,
         6,
         "",
         ""},
    };
    for (const SelectionCase& c : kCases) {
        SCOPED_TRACE(c.label);
        TestScreen screen;
        screen.clipboardText = c.clipboard;
        DialogLog log;
        log.onInit = [&](HWND dialog) {
            SetDlgItemText(dialog, 106, "abcd");
            if (c.limit != 0) SendDlgItemMessage(dialog, 106, EM_LIMITTEXT, c.limit, 0);
        };
        std::string text;
        LRESULT selection = 0;
        screen.Then([&] { screen.Click(GetDlgItem(log.dialog, 106)); });
        screen.Then([&] {
            for (const Stroke& key : c.keys)
                screen.Key(key.virtualKey, key.character, key.modifiers);
        });
        screen.Then([&] {
            text = TextOf(GetDlgItem(log.dialog, 106));
            selection = SendDlgItemMessage(log.dialog, 106, EM_GETSEL, 0, 0);
            EndDialog(log.dialog, 0);
        });
        RunMainDialog(log);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(selection & 0xFFFF, c.from);
        EXPECT_EQ(selection >> 16, c.to);
        EXPECT_EQ(screen.copied, c.copied);
        EXPECT_EQ(screen.selected, c.selected);
    }
}

// The mouse: a drag selects (and scrolls the text past the field's left edge into it), Shift
// and a click extends, a double click takes the word, the middle button pastes the primary
// selection where it is clicked.
TEST(Edit, SelectionByTheMouseAndTheMiddleButtonsPaste) {
    TestScreen screen;
    screen.primaryText = "NEW";
    DialogLog log;
    log.onInit = [](HWND dialog) { SetDlgItemText(dialog, 106, "/home/user/files"); };
    HWND field = 0;
    // Where the boundary in front of byte i lies: the text starts inside the border and a blank,
    // each character 6 units wide.
    auto at = [&](int i) {
        RECT rect;
        GetWindowRect(field, &rect);
        return POINT{static_cast<int16_t>(rect.left + 2 + 6 * i),
                     static_cast<int16_t>((rect.top + rect.bottom) / 2)};
    };
    auto selection = [&] {
        LRESULT range = SendMessage(field, EM_GETSEL, 0, 0);
        return std::make_pair(static_cast<int>(range & 0xFFFF), static_cast<int>(range >> 16));
    };
    using Range = std::pair<int, int>;
    screen.Then([&] {
        field = GetDlgItem(log.dialog, 106);
        POINT from = at(1), to = at(5);
        DeliverMouse(kMouseMove, from.x, from.y, 0, screen.Tick());
        DeliverMouse(kMouseLeftDown, from.x, from.y, 0, screen.Tick());
        DeliverMouse(kMouseMove, to.x, to.y, 0, screen.Tick());
        DeliverMouse(kMouseLeftUp, to.x, to.y, 0, screen.Tick());
    });
    screen.Then([&] {
        EXPECT_EQ(selection(), (Range{1, 5})) << "a drag from before h to after e";
        EXPECT_EQ(screen.selected, "home");
        POINT further = at(10);
        DeliverMouse(kMouseLeftDown, further.x, further.y, kShift, screen.Tick());
        DeliverMouse(kMouseLeftUp, further.x, further.y, kShift, screen.Tick());
    });
    screen.Then([&] {
        EXPECT_EQ(selection(), (Range{1, 10})) << "Shift and a click extend it";
        POINT word = at(8);
        DWORD time = screen.Tick();
        for (DWORD later : {0, 100, 200, 300})
            DeliverMouse(later % 200 == 0 ? kMouseLeftDown : kMouseLeftUp, word.x, word.y, 0,
                         time + later);
    });
    screen.Then([&] {
        EXPECT_EQ(selection(), (Range{6, 10})) << "a double click takes the word";
        EXPECT_EQ(screen.selected, "user");
        POINT paste = at(11);
        DeliverMouse(kMouseMiddleDown, paste.x, paste.y, 0, screen.Tick());
    });
    screen.Then([&] {
        EXPECT_EQ(TextOf(field), "/home/user/NEWfiles");
        EXPECT_EQ(selection(), (Range{14, 14}));
        EndDialog(log.dialog, 0);
    });
    RunMainDialog(log);
}

TEST(Edit, TakesTheFullLimitOf260AndReportsEachChange) {
    TestScreen screen;
    DialogLog log;
    log.onInit = [](HWND dialog) { SendDlgItemMessage(dialog, 106, EM_LIMITTEXT, 260, 0); };
    // Does nothing with a command, so the EN_CHANGE notices are merely logged and the dialog stays
    // up until the last action.
    log.onCommand = [](HWND, int) {};
    std::string text;
    screen.Then([&] { screen.Click(GetDlgItem(log.dialog, 106)); });
    screen.Then([&] { screen.Type(std::string(261, 'x').c_str()); });
    screen.Then([&] {
        // The count of 261 includes the terminating zero, so at most 260 characters can come back.
        // That the 261st was refused therefore shows in the number of EN_CHANGE notices below.
        char buffer[262];
        EXPECT_EQ(GetDlgItemText(log.dialog, 106, buffer, 261), 260);
        text = buffer;
        EndDialog(log.dialog, 0);
    });
    RunMainDialog(log);
    EXPECT_EQ(text, std::string(260, 'x'));
    // Every accepted character sent EN_CHANGE, as a WM_COMMAND with the field's id.
    EXPECT_EQ(std::count(log.commands.begin(), log.commands.end(), 106), 260);
}

TEST(Text, MnemonicsAreUnderlinedAndDoubleAmpersandsShowOne) {
    TestScreen screen;
    TemplateWriter writer(0x90C800C4, 0, 0, 200, 60, "Title", "MS Sans Serif");
    writer.Item(10, 0x82, 0x50020000, 4, 4, 150, 8, "Save && &Quit")
        .Item(1, 0x80, 0x50010001, 4, 20, 50, 14, "&Unzip")
        .Item(11, 0x82, 0x50020000, 4, 40, 40, 20, "one two three four five six seven");
    DialogLog log;
    // This dialog is started directly and not through RunMainDialog, so the log that
    // LoggingDialogProc writes to is set here, before the dialog exists.
    currentLog = &log;
    screen.Then([&] { EndDialog(log.dialog, 0); });
    HGLOBAL block = writer.Block();
    DialogBoxIndirect(kProgramInstance, block, 0, LoggingDialogProc);
    GlobalFree(block);

    // Matches the whole text of one drawn piece and gives the first match, or null. The pointer
    // leads into screen.drawn, which gets nothing more once the dialog has ended.
    auto find = [&](const std::string& text) -> const DrawnText* {
        for (const DrawnText& drawn : screen.drawn)
            if (drawn.text == text) return &drawn;
        return nullptr;
    };
    const DrawnText* label = find("Save & Quit");
    ASSERT_NE(label, nullptr);
    // An index into the text as shown, after "&&" has become one "&" and the marking "&" is gone:
    // in "Save & Quit" the Q is at 7.
    EXPECT_EQ(label->underline, 7);
    const DrawnText* button = find("Unzip");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->underline, 0);
    ASSERT_NE(find("Title"), nullptr) << "the caption";
    // 40 dialog units are 60 device units: ten characters of 6 units a line, broken between words.
    for (const char* line : {"one two", "three four", "five six", "seven"}) {
        // "one two" has 7 characters and " three" would make 13, so the line breaks there; "three
        // four" fills the ten exactly; "five six" has 8 and " seven" would make 14.
        EXPECT_NE(find(line), nullptr) << line;
    }
}

// A file name too long for its control gives up its middle for "...", whole characters staying
// at both ends, so that the text keeps to the control's two lines and the caption to its bar; the
// windows' texts stay whole. Short words that cannot help stay as they are (above).
TEST(Text, ALongNameLosesItsMiddleToKeepTheTextInItsControl) {
    std::string cyrillic;
    for (int i = 0; i < 40; ++i)
        cyrillic += "\xd0\xb6"; // ж, two bytes
    for (const std::string& name :
         {std::string("installer-for-the-product-version-2-0-1-built-on-a-long-day.run"),
          cyrillic + ".run"}) {
        SCOPED_TRACE(name);
        TestScreen screen;
        std::string title = "Tarvel Self-Extractor - " + name;
        std::string text = "Files in " + name + " go to the folder named below.";
        TemplateWriter writer(0x90C800C4, 0, 0, 200, 60, title.c_str(), "MS Sans Serif");
        writer.Item(11, 0x82, 0x50020000, 4, 4, 162, 19, text.c_str());
        DialogLog log;
        currentLog = &log;
        char stored[300] = {};
        std::vector<DrawnText> shown;
        screen.Then([&] {
            GetDlgItemText(log.dialog, 11, stored, sizeof stored);
            shown = screen.drawn;
            EndDialog(log.dialog, 0);
        });
        HGLOBAL block = writer.Block();
        DialogBoxIndirect(kProgramInstance, block, 0, LoggingDialogProc);
        GlobalFree(block);
        EXPECT_EQ(stored, text);

        auto characters = [](const std::string& line) {
            int count = 0;
            for (const char* p = line.c_str(); *p != 0; ++count)
                EXPECT_NE(utf8::Decode(p), utf8::kReplacement) << "a character cut: " << line;
            return count;
        };
        // What stands for the name: its start, "...", its end, the ends about equally long.
        auto expectShortened = [&](const std::string& line, const std::string& before,
                                   const std::string& after) {
            size_t dots = line.find("...");
            ASSERT_NE(dots, std::string::npos) << line;
            ASSERT_EQ(line.compare(0, before.size(), before), 0) << line;
            ASSERT_GE(line.size(), dots + 3 + after.size()) << line;
            EXPECT_EQ(line.compare(line.size() - after.size(), after.size(), after), 0) << line;
            std::string head = line.substr(before.size(), dots - before.size());
            std::string tail = line.substr(dots + 3, line.size() - after.size() - dots - 3);
            EXPECT_EQ(name.compare(0, head.size(), head), 0) << head;
            EXPECT_EQ(name.compare(name.size() - tail.size(), tail.size(), tail), 0) << tail;
            EXPECT_LE(std::abs(static_cast<int>(head.size() - tail.size())), 4) << line;
            EXPECT_GT(characters(head), 2) << line;
        };
        // 162 dialog units are 243 device units, 40 characters of 6 units, and 19 hold two lines;
        // the caption's bar is 300 units, less 3 at each end: 49 characters.
        std::vector<std::string> lines, captions;
        for (const DrawnText& drawn : shown) {
            bool caption = drawn.shade == kShadeCaptionText;
            (caption ? captions : lines).push_back(drawn.text);
            EXPECT_LE(characters(drawn.text), caption ? 49 : 40) << drawn.text;
        }
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_EQ(captions.size(), 1u);
        expectShortened(lines[0] + " " + lines[1], "Files in ", " go to the folder named below.");
        expectShortened(captions[0], "Tarvel Self-Extractor - ", "");
    }
}

} // namespace
} // namespace tarvel_test
