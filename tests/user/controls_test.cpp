// The edit field's editing keys, limit and selection, and how statics and buttons show their text
// (mnemonic underline, "&&", word wrap).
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

} // namespace
} // namespace tarvel_test
