// The dialog manager: a dialog built from the main dialog's binary template, the keyboard
// interface of dialogs, and the behaviour of the button, edit and static classes inside it.
#include <algorithm>

#include "startup/abort.h"
#include "startup/message_table.h"
#include "support/test_screen.h"

namespace tarvel_test {
namespace {

// log.dialog is a window only while the dialog runs, so this is for use inside screen actions, not
// before RunMainDialog or after it.
HWND Item(const DialogLog& log, int id) {
    return GetDlgItem(log.dialog, id);
}

TEST(DialogTemplate, MakesTheTwelveControlsInTemplateOrder) {
    TemplateWriter writer = MainDialogTemplate();
    // Stops at once if the template helper itself has changed size, before the controls are
    // compared one by one.
    ASSERT_EQ(writer.bytes().size(), 325u);

    struct Control {
        int id;
        const char* className;
        DWORD style;
        const char* text;
    };
    // The order matters as much as the values: the loop below walks the children from first to
    // last beside this table. The same order, without the statics, is the Tab order that the
    // keyboard tests expect.
    const Control kControls[] = {
        {101, "Static", 0x50020000, ""},
        {105, "Static", 0x50020000, "Unzip To &Directory: "},
        {106, "Edit", 0x50810080, ""},
        {102, "Button", 0x50010003, "&Overwrite Files Without Prompting"},
        {111, "Button", 0x50010003, ""},
        {1, "Button", 0x50010001, "&Unzip"},
        {113, "Button", 0x50010000, "Run &Tarvel"},
        {2, "Button", 0x50010000, "&Close"},
        {104, "Button", 0x50010000, "&Help"},
        {112, "Button", 0x50010000, "&About"},
        {103, "Static", 0x50020000, ""},
        {109, "Static", 0x50020001, ""},
    };
    TestScreen screen;
    DialogLog log;
    screen.Then([&] {
        HWND control = GetWindow(log.dialog, GW_CHILD);
        for (const Control& expected : kControls) {
            // A failed ASSERT leaves only this action, not the test. It keeps the calls below from
            // running on a missing control.
            ASSERT_NE(control, 0) << "missing control " << expected.id;
            char className[16];
            GetClassName(control, className, sizeof className);
            EXPECT_EQ(GetDlgCtrlID(control), expected.id);
            EXPECT_STREQ(className, expected.className) << expected.id;
            // GetWindowLong gives a signed value; the cast makes it comparable with the unsigned
            // style.
            EXPECT_EQ(static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)), expected.style)
                << expected.id;
            EXPECT_EQ(TextOf(control), expected.text);
            EXPECT_EQ(GetParent(control), log.dialog);
            control = GetWindow(control, GW_HWNDNEXT);
        }
        // After twelve steps the walk must be at its end, so an extra control fails here.
        EXPECT_EQ(control, 0) << "more controls than the template holds";
        EXPECT_EQ(TextOf(log.dialog), "");
        // The template sizes the client area: 230 x 114 dialog units at base units 6 x 13, with
        // the frame and caption around it.
        RECT rect;
        GetWindowRect(log.dialog, &rect);
        // Horizontally a dialog unit is a quarter of the base width, vertically an eighth of the
        // base height: 230 * 6 / 4 = 345, and 114 * 13 / 8 = 185.25, cut to 185. With a frame of 3
        // on each side and a caption of 18, the window is 351 by 209.
        EXPECT_EQ(rect.right - rect.left, 345 + 2 * 3);
        EXPECT_EQ(rect.bottom - rect.top, 185 + 2 * 3 + 18);
        // WM_INITDIALOG returned 1: the first control with a tab stop has the focus.
        EXPECT_EQ(GetFocus(), Item(log, 106));
        // The low word is the default button's id; the high word carries a flag and is masked off.
        EXPECT_EQ(SendMessage(log.dialog, DM_GETDEFID, 0, 0) & 0xFFFF, 1);
    });
    // The action does not end the dialog. IDCANCEL is the result when the screen has no actions
    // left.
    EXPECT_EQ(RunMainDialog(log), IDCANCEL);
    ASSERT_EQ(screen.dialogs.size(), 1u);
    EXPECT_FALSE(IsWindow(screen.dialogs[0])) << "the dialog is gone once it has ended";
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages[0].first, WM_INITDIALOG);
}

TEST(DialogTemplate, TheProgramCarriesTheseBytesAsMessage31) {
    LoadMessages();
    TemplateWriter writer = MainDialogTemplate();
    const std::vector<uint8_t>& expected = writer.bytes();
    const auto* carried =
        reinterpret_cast<const uint8_t*>(sfx::LookupMessage(sfx::kMsgDialogTemplate));
    // The length comes from the expected bytes, since the message is reached through a bare
    // pointer that tells no size.
    EXPECT_EQ(std::vector<uint8_t>(carried, carried + expected.size()), expected);
}

TEST(DialogTemplate, BrokenTemplatesAreRefusedAtEveryLength) {
    TestScreen screen;
    TemplateWriter writer = MainDialogTemplate();
    DialogLog log;
    currentLog = &log;
    // Takes every cut from 0 to 324 bytes, so each field of the template is at some point the one
    // that is missing or broken off. The full 325 bytes are left out, because they would open the
    // dialog.
    for (size_t length = 0; length < writer.bytes().size(); ++length) {
        HGLOBAL block = writer.Block(length);
        EXPECT_EQ(DialogBoxIndirect(kProgramInstance, block, 0, LoggingDialogProc), -1) << length;
        GlobalFree(block);
    }
    EXPECT_TRUE(log.messages.empty()) << "no dialog procedure ran";
    // A refusal late in the template, when some controls have already been read, must leave as
    // little behind as one at byte 0.
    EXPECT_EQ(ActiveWindow(), 0) << "no window is left behind";

    TemplateWriter unknownClass(0x90C800C4, 0, 0, 100, 50, "", "MS Sans Serif");
    // This template is complete; only the class of its one control is unknown. It is refused with
    // the same -1 as a cut one, not opened without the control.
    unknownClass.Item(7, 0x83, 0x50010000, 0, 0, 10, 10, "list");
    HGLOBAL block = unknownClass.Block();
    EXPECT_EQ(DialogBoxIndirect(kProgramInstance, block, 0, LoggingDialogProc), -1);
    GlobalFree(block);
}

TEST(DialogKeyboard, TabVisitsTabStopsInTemplateOrderHelpBeforeAbout) {
    TestScreen screen;
    DialogLog log;
    std::vector<int> visited;
    // Each action notes the focus first and then sends Tab, so nine rounds record the start and
    // eight moves. The ninth finds the focus back on 106, and its own Tab moves on to 102, which
    // is where the backward part begins.
    for (int i = 0; i < 9; ++i) {
        screen.Then([&] {
            visited.push_back(GetDlgCtrlID(GetFocus()));
            screen.Key(VK_TAB, '\t');
        });
    }
    std::vector<int> backwards;
    // From 102 the first Shift+Tab goes to 106 and the second wraps from the first tab stop to the
    // last, 112.
    for (int i = 0; i < 2; ++i) {
        screen.Then([&] {
            backwards.push_back(GetDlgCtrlID(GetFocus()));
            screen.Key(VK_TAB, '\t', kShift);
        });
    }
    // The last move needs an action of its own to be seen, as each action notes the focus before
    // it sends a key.
    screen.Then([&] { backwards.push_back(GetDlgCtrlID(GetFocus())); });
    RunMainDialog(log);
    EXPECT_EQ(visited, (std::vector<int>{106, 102, 111, 1, 113, 2, 104, 112, 106}));
    EXPECT_EQ(backwards, (std::vector<int>{102, 106, 112}));
}

TEST(DialogKeyboard, TabSkipsHiddenAndDisabledControlsAndSelectsAFieldsText) {
    TestScreen screen;
    DialogLog log;
    // 111 is hidden and 1 disabled, one control for each reason to be skipped. The text gives the
    // field something to select when the focus returns.
    log.onInit = [](HWND dialog) {
        SetDlgItemText(dialog, 106, "/tmp/out");
        ShowWindow(GetDlgItem(dialog, 111), SW_HIDE);
        EnableWindow(GetDlgItem(dialog, 1), FALSE);
    };
    std::vector<int> visited;
    LRESULT selection = 0;
    // Goes backwards through the whole ring: six moves from 106 lead over 112, 104, 2, 113 and 102
    // back to 106, without 1 and 111.
    for (int i = 0; i < 6; ++i) {
        screen.Then([&] {
            visited.push_back(GetDlgCtrlID(GetFocus()));
            screen.Key(VK_TAB, '\t', kShift);
        });
    }
    screen.Then([&] {
        visited.push_back(GetDlgCtrlID(GetFocus()));
        // EM_GETSEL packs the start into the low word and the end into the high word. "/tmp/out"
        // has 8 characters, so a full selection is 0 with 8 above it.
        selection = SendDlgItemMessage(log.dialog, 106, EM_GETSEL, 0, 0);
    });
    RunMainDialog(log);
    EXPECT_EQ(visited, (std::vector<int>{106, 112, 104, 2, 113, 102, 106}));
    EXPECT_EQ(selection, 8 << 16) << "the whole text selected: 0 to 8";
}

TEST(DialogKeyboard, EnterFollowsTheDefaultButton) {
    TestScreen screen;
    DialogLog log;
    // Only Close ends the dialog, so the first Enter, which sends 1, leaves it up for the second
    // action.
    log.onCommand = [](HWND dialog, int id) {
        if (id == 2) EndDialog(dialog, 2);
    };
    screen.Then([&] { screen.Key(VK_RETURN, '\r'); }); // focus in the field: the default, Unzip
    screen.Then([&] {
        // As the Unzip command does: Close becomes the default button.
        SendMessage(log.dialog, DM_SETDEFID, 2, 0);
        // DM_SETDEFID decides which command Enter sends; the two BM_SETSTYLE messages move the
        // default style from one button to the other. The final 1 asks for a redraw.
        SendDlgItemMessage(log.dialog, 1, BM_SETSTYLE, BS_PUSHBUTTON, 1);
        SendDlgItemMessage(log.dialog, 2, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
        // The button's kind is in the low four bits of the style; the mask removes the window bits
        // above them.
        EXPECT_EQ(GetWindowLong(Item(log, 2), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
        screen.Key(VK_RETURN, '\r');
    });
    EXPECT_EQ(RunMainDialog(log), 2);
    EXPECT_EQ(log.commands, (std::vector<int>{1, 2}));
}

TEST(DialogKeyboard, EnterOnAFocusedButtonPressesItButNeverADisabledDefault) {
    TestScreen screen;
    DialogLog log;
    log.onCommand = [](HWND dialog, int id) {
        if (id == 2) EndDialog(dialog, 2);
    };
    // Run's button has the focus, so Enter sends 113 although the default is still 1.
    screen.Then([&] {
        SetFocus(Item(log, 113));
        screen.Key(VK_RETURN, '\r');
    });
    // From the field Enter would go to the default button, but that is disabled and nothing may be
    // sent. Only the log shows this: its next entry after 113 is the 2 from Escape.
    screen.Then([&] {
        SetFocus(Item(log, 106));
        EnableWindow(Item(log, 1), FALSE);
        screen.Key(VK_RETURN, '\r');
    });
    screen.Then([&] { screen.Key(VK_ESCAPE, 27); });
    RunMainDialog(log);
    EXPECT_EQ(log.commands, (std::vector<int>{113, 2}));
}

// The heavy frame marks the button that Enter presses: the focused push button, or the default
// button while the focus is elsewhere.
TEST(DialogKeyboard, TheDefaultFrameFollowsTheFocusBetweenPushButtons) {
    TestScreen screen;
    DialogLog log;
    log.onCommand = [](HWND dialog, int id) {
        if (id == 2) EndDialog(dialog, 2);
    };
    auto framed = [&] {
        std::vector<int> ids;
        for (int id : {1, 113, 2, 104, 112})
            if ((GetWindowLong(Item(log, id), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON)
                ids.push_back(id);
        return ids;
    };
    using Ids = std::vector<int>;
    screen.Then([&] {
        EXPECT_EQ(framed(), Ids{1}) << "the field has the focus: the default button, Unzip";
        for (int i = 0; i < 4; ++i)
            screen.Key(VK_TAB, '\t'); // the check boxes, Unzip, Run Tarvel
    });
    screen.Then([&] {
        EXPECT_EQ(GetFocus(), Item(log, 113));
        EXPECT_EQ(framed(), Ids{113});
        screen.Key(VK_TAB, '\t'); // Close
    });
    screen.Then([&] {
        EXPECT_EQ(framed(), Ids{2});
        for (int i = 0; i < 4; ++i)
            screen.Key(VK_TAB, '\t', kShift); // back to the first check box
    });
    screen.Then([&] {
        EXPECT_EQ(GetFocus(), Item(log, 102));
        EXPECT_EQ(framed(), Ids{1}) << "the default button did not get its frame back";
        screen.Key(VK_ESCAPE, 27);
    });
    EXPECT_EQ(RunMainDialog(log), 2);
}

TEST(DialogKeyboard, EscapeAndTheCloseCommandSendCancel) {
    TestScreen screen;
    DialogLog log;
    // Leaves the dialog up after a cancel command, which the later actions need.
    log.onCommand = [](HWND, int) {};
    screen.Then([&] { screen.Key(VK_ESCAPE, 27); });
    // The close command arrives as the Cancel button's command, id 2, just as Escape does.
    screen.Then([&] { DeliverClose(); });
    screen.Then([&] {
        // With its Cancel button disabled, Close does nothing.
        EnableWindow(Item(log, 2), FALSE);
        DeliverClose();
    });
    // 7 is no button's id, so this result can come only from here and not from a cancel that ended
    // the dialog.
    screen.Then([&] { EndDialog(log.dialog, 7); });
    EXPECT_EQ(RunMainDialog(log), 7);
    EXPECT_EQ(log.commands, (std::vector<int>{2, 2}));
}

TEST(DialogKeyboard, Mnemonics) {
    // One key press: where the focus is before it, the letter with or without Alt, and what must
    // have changed afterwards.
    struct Case {
        const char* label;
        int focus; // where the focus starts
        char letter;
        bool alt;
        int command; // 0: none
        int focusAfter;
        const char* fieldAfter;
    };
    // The 'd' is marked in the label "Unzip To &Directory: ", a static that cannot take the focus,
    // so it goes to the next control, 106, and no command is sent. A bare 'c' reaches Close from a
    // button, where letters are not text, while in the field a bare 'o' is typed and leaves check
    // box 102 alone.
    const Case kCases[] = {
        {"Alt+letter toggles a check box", 106, 'o', true, 102, 102, ""},
        {"a bare letter in a field is typed", 106, 'o', false, 0, 106, "o"},
        {"a bare letter on a button presses the one it marks", 1, 'c', false, 2, 2, ""},
        {"upper case finds it too", 1, 'H', true, 104, 104, ""},
        {"a label moves the focus to the control after it", 1, 'd', true, 0, 106, ""},
        {"a letter nothing marks does nothing", 1, 'q', true, 0, 1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        TestScreen screen;
        DialogLog log;
        // Keeps Close from ending the dialog, so that the second action can still look at it.
        log.onCommand = [](HWND, int) {};
        bool checked = false;
        screen.Then([&] {
            SetFocus(Item(log, c.focus));
            // Only the character is given, with no virtual key: mnemonics go by character. The
            // cast keeps a char from turning negative when it is widened.
            screen.Key(0, static_cast<uint8_t>(c.letter), c.alt ? kAlt : 0);
        });
        screen.Then([&] {
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focusAfter);
            EXPECT_EQ(TextOf(Item(log, 106)), c.fieldAfter);
            checked = SendDlgItemMessage(log.dialog, 102, BM_GETCHECK, 0, 0) != 0;
            EndDialog(log.dialog, 0);
        });
        RunMainDialog(log);
        // The field's own change notices (EN_CHANGE, id 106) are not presses.
        std::erase(log.commands, 106);
        EXPECT_EQ(log.commands, c.command != 0 ? std::vector<int>{c.command} : std::vector<int>{});
        // Of these cases only Alt+O presses the check box, and it was clear before, so it must now
        // be checked.
        EXPECT_EQ(checked, c.command == 102);
    }
}

TEST(Button, SpaceAndClicksPressButtonsAndCheckBoxes) {
    TestScreen screen;
    DialogLog log;
    log.onCommand = [](HWND, int) {};
    std::vector<bool> checks;
    // Called at the start of an action, it notes what the input of the action before did to the
    // check box.
    auto check = [&] { checks.push_back(SendDlgItemMessage(log.dialog, 102, BM_GETCHECK, 0, 0)); };
    // The focus is set directly, and Space then presses the box without moving the focus first.
    screen.Then([&] {
        SetFocus(Item(log, 102));
        screen.Key(VK_SPACE, ' ');
    });
    screen.Then([&] {
        check();
        // A release without its press does nothing.
        DeliverKey(VK_SPACE, 0, false, 0, screen.Tick());
    });
    // The check after the stray release must still be true. The click then clears the box, so the
    // three notes read true, true, false.
    screen.Then([&] {
        check();
        screen.Click(Item(log, 102));
    });
    screen.Then([&] {
        check();
        // Pressed, then the pointer leaves before the release: no click.
        RECT rect;
        // The rectangle is in screen coordinates, which the mouse events take too.
        GetWindowRect(Item(log, 113), &rect);
        // The press lands just inside the corner, while the move and the release are 40 to the
        // right of the button. 113 must therefore be missing from the commands.
        DeliverMouse(kMouseLeftDown, rect.left + 2, rect.top + 2, 0, screen.Tick());
        DeliverMouse(kMouseMove, rect.right + 40, rect.top + 2, 0, screen.Tick());
        DeliverMouse(kMouseLeftUp, rect.right + 40, rect.top + 2, 0, screen.Tick());
    });
    screen.Then([&] { screen.Click(Item(log, 112)); });
    screen.Then([&] {
        // A click on a disabled button goes to the dialog, not to the button.
        EnableWindow(Item(log, 104), FALSE);
        screen.Click(Item(log, 104));
    });
    screen.Then([&] { EndDialog(log.dialog, 0); });
    RunMainDialog(log);
    EXPECT_EQ(checks, (std::vector<bool>{true, true, false}));
    // Two from the check box, by Space and by click, and one from About. The stray release, the
    // abandoned press and the disabled button add nothing.
    EXPECT_EQ(log.commands, (std::vector<int>{102, 102, 112}));
    // Exactly one: presses on enabled buttons stay with those buttons and never show among the
    // dialog's own messages.
    EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(),
                         std::pair<UINT, WPARAM>{WM_LBUTTONDOWN, MK_LBUTTON}),
              1)
        << "the disabled button's click reaches the dialog";
}

// A dialog with one default OK button. Its OK aborts from inside a message box, by a command that
// it posts to itself first, while abortOnOk is set; else it ends the dialog.
constexpr int kAbortCommand = 900;
bool abortOnOk;

BOOL AbortingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND) return FALSE;
    if (wParam == kAbortCommand) sfx::AbortUnzip(sfx::kAbortFailed);
    if (wParam == IDOK && abortOnOk) {
        PostMessage(dialog, WM_COMMAND, kAbortCommand, 0);
        MessageBox(dialog, "Nested", "Title", MB_OK);
        ADD_FAILURE() << "the box returned";
    }
    EndDialog(dialog, static_cast<int>(wParam));
    return TRUE;
}

// An abort that leaves modal loops ends each as its own end would: the owner takes input again,
// the windows go, the focus comes back, the front end hears of the ends, and a new dialog runs
// as the first one did.
TEST(ModalLoop, AnAbortOutOfABoxAndItsDialogEndsBothAndANewDialogWorks) {
    TestScreen screen;
    DialogLog log;
    log.onCommand = [](HWND, int) {};
    int code = -1, second = -1;
    HWND inner = 0;
    bool ownerEnabledAfter = false, ownerEnabledDuringSecond = true;
    int focusAfter = 0, focusAfterSecond = 0;
    // Held outside the frame: nothing between an abort and its frame may own a block.
    HGLOBAL dialogTemplate = TemplateWriter(0x90C800C4, 20, 20, 120, 40, "Inner", "MS Sans Serif")
                                 .Item(IDOK, 0x80, 0x50010001, 35, 12, 50, 14, "OK")
                                 .Block();
    auto runInner = [&] {
        return DialogBoxIndirect(kProgramInstance, dialogTemplate, log.dialog, AbortingDialogProc);
    };
    screen.Then([&] {
        SetFocus(Item(log, 113));
        abortOnOk = true;
        screen.Next({[&] {
            inner = screen.dialogs.back();
            screen.Key(VK_RETURN, '\r');
        }});
        code = sfx::WithAbortFrame(runInner);
        ownerEnabledAfter = IsWindowEnabled(log.dialog);
        focusAfter = GetDlgCtrlID(GetFocus());

        abortOnOk = false;
        screen.Next({[&] {
            ownerEnabledDuringSecond = IsWindowEnabled(log.dialog);
            screen.Key(VK_RETURN, '\r');
        }});
        second = runInner();
        focusAfterSecond = GetDlgCtrlID(GetFocus());
    });
    screen.Then([&] { EndDialog(log.dialog, 0); });
    RunMainDialog(log);
    GlobalFree(dialogTemplate);

    EXPECT_EQ(code, sfx::kAbortFailed);
    EXPECT_FALSE(IsWindow(inner)) << "the aborted dialog is gone";
    EXPECT_TRUE(ownerEnabledAfter);
    EXPECT_EQ(focusAfter, 113);
    EXPECT_EQ(screen.boxTexts, std::vector<std::string>{"Nested"});
    EXPECT_TRUE(screen.boxes.empty()) << "the front end heard that the box ended";
    EXPECT_EQ(second, IDOK);
    EXPECT_FALSE(ownerEnabledDuringSecond);
    EXPECT_EQ(focusAfterSecond, 113);
    EXPECT_EQ(screen.dialogs.size(), 3u);
}

} // namespace
} // namespace tarvel_test
