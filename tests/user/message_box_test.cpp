// Message boxes: the buttons and results of each flag set, the default button, what Escape
// answers, the icons, the owner disabled for the box's life, and a box that stands alone.
#include "support/test_screen.h"

namespace tarvel_test {
namespace {

// One set of flags and all that must follow from it. One test reads the whole row; another goes
// through the buttons and clicks each of them.
struct BoxCase {
    const char* label;
    UINT flags;
    std::vector<int> buttons; // ids, left to right
    int defaultId;            // has the focus; Enter answers it
    int escapeResult;         // 0: Escape does nothing
};

// Escape answers with Cancel where there is one, and a lone OK counts as one too. Yes and No
// without Cancel gives it nothing to answer, hence the 0. MB_DEFBUTTON2 moves the focus to the
// second button but leaves Escape's answer as it is.
const BoxCase kBoxCases[] = {
    {"OK", MB_OK, {IDOK}, IDOK, IDOK},
    {"stop icon and OK", MB_ICONHAND, {IDOK}, IDOK, IDOK},
    {"OK and Cancel", MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
    {"Yes, No and Cancel",
     MB_YESNOCANCEL | MB_ICONQUESTION,
     {IDYES, IDNO, IDCANCEL},
     IDYES,
     IDCANCEL},
    {"Yes and No", MB_YESNO, {IDYES, IDNO}, IDYES, 0},
    {"the abort question: No the default",
     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
     {IDYES, IDNO},
     IDNO,
     0},
    {"Cancel the default", MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
};

TEST(MessageBox, ButtonsDefaultAndEscapeForEachFlagSet) {
    for (const BoxCase& c : kBoxCases) {
        SCOPED_TRACE(c.label);
        // Escape first: where it does nothing, the box is still up for Enter.
        TestScreen screen;
        std::vector<int> ids;
        int focus = 0;
        // Stays -1 unless the second action runs, which happens only if the box outlives Escape.
        int escapeLeftItUp = -1;
        screen.Then([&] {
            // The box has no owner and no dialog is open, so the active window is the box itself.
            HWND box = ActiveWindow();
            for (HWND button = GetWindow(box, GW_CHILD); button != 0;
                 button = GetWindow(button, GW_HWNDNEXT)) {
                char name[16];
                GetClassName(button, name, sizeof name);
                // The box has children of other classes too, which are not part of the expected
                // row.
                if (std::string(name) == "Button") ids.push_back(GetDlgCtrlID(button));
            }
            focus = GetDlgCtrlID(GetFocus());
            screen.Key(VK_ESCAPE, 27);
        });
        screen.Then([&] {
            escapeLeftItUp = 1;
            screen.Key(VK_RETURN, '\r');
        });
        // Both actions run inside this call, and it returns once a button has been answered.
        int result = MessageBox(0, "Text", "Title", c.flags);
        EXPECT_EQ(ids, c.buttons);
        EXPECT_EQ(focus, c.defaultId);
        // For OK and Cancel, Escape gives IDCANCEL and the Enter action is never reached. For Yes
        // and No, Escape leaves the box up and Enter then answers with the default, IDYES, or IDNO
        // under MB_DEFBUTTON2.
        if (c.escapeResult != 0) {
            EXPECT_EQ(result, c.escapeResult);
            EXPECT_EQ(escapeLeftItUp, -1);
        } else {
            EXPECT_EQ(escapeLeftItUp, 1);
            EXPECT_EQ(result, c.defaultId);
        }
        ASSERT_EQ(screen.boxFlags.size(), 1u);
        EXPECT_EQ(screen.boxFlags[0], c.flags);
    }
}

TEST(MessageBox, EachButtonAnswersWithItsId) {
    for (const BoxCase& c : kBoxCases) {
        for (int id : c.buttons) {
            // A click ends its box, so each button gets a fresh screen and a box of its own.
            TestScreen screen;
            screen.Then([&] { screen.Click(GetDlgItem(ActiveWindow(), id)); });
            EXPECT_EQ(MessageBox(0, "Text", "Title", c.flags), id) << c.label;
        }
    }
}

TEST(MessageBox, TheCloseCommandAnswersAsEscapeDoes) {
    TestScreen screen;
    // The flags below include a Cancel button, which gives the close command something to answer
    // with.
    screen.Then([&] { DeliverClose(); });
    EXPECT_EQ(MessageBox(0, "Text", "Title", MB_YESNOCANCEL), IDCANCEL);
}

TEST(MessageBox, IconsFollowTheFlags) {
    struct Case {
        UINT flags;
        std::vector<Icon> icons;
    };
    for (const Case& c : {Case{MB_OK, {}}, Case{MB_ICONHAND, {kIconStop}},
                          Case{MB_YESNO | MB_ICONQUESTION, {kIconQuestion}}}) {
        TestScreen screen;
        // An action without input: the test needs the box to be drawn, not answered.
        screen.Then([] {});
        MessageBox(0, "Text", "Title", c.flags);
        EXPECT_EQ(screen.icons, c.icons) << c.flags;
    }
}

TEST(MessageBox, TheOwnerTakesNoInputWhileTheBoxIsUp) {
    TestScreen screen;
    DialogLog log;
    log.onCommand = [](HWND, int) {};
    bool ownerEnabledDuring = true;
    bool ownerEnabledAfter = false;
    int focusAfter = 0;
    int result = 0;
    screen.Then([&] {
        // Not the control that has the focus at the start, 106, so that a focus put back can be
        // told from one that was merely reset.
        SetFocus(GetDlgItem(log.dialog, 113));
        // Next puts these two actions in front of the EndDialog queued further down. They run in
        // the box's own loop, inside the MessageBox call that follows.
        screen.Next({[&] {
                         ownerEnabledDuring = IsWindowEnabled(log.dialog);
                         // A click on the owner's Close button does nothing while the box is up.
                         screen.Click(GetDlgItem(log.dialog, 2));
                     },
                     [&] { screen.Key(VK_RETURN, '\r'); }});
        // Returns while the outer action is still running, so the two lines after it see the
        // dialog just after the box has gone.
        result = MessageBox(log.dialog, "Owned", "Title", MB_OKCANCEL);
        ownerEnabledAfter = IsWindowEnabled(log.dialog);
        focusAfter = GetDlgCtrlID(GetFocus());
    });
    screen.Then([&] { EndDialog(log.dialog, 0); });
    RunMainDialog(log);
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(ownerEnabledAfter);
    EXPECT_EQ(focusAfter, 113) << "the focus comes back to where it was";
    // Had the click reached the owner's Close button, its command would be logged here.
    EXPECT_TRUE(log.commands.empty());
    ASSERT_EQ(screen.boxOwners.size(), 1u);
    EXPECT_EQ(screen.boxOwners[0], log.dialog);
}

TEST(MessageBox, WithoutAnOwnerItStandsAlone) {
    TestScreen screen;
    DialogLog log;
    log.onCommand = [](HWND, int) {};
    bool dialogEnabled = false;
    screen.Then([&] {
        // Queued for the box's own loop, ahead of the EndDialog action below, as in the test with
        // an owner.
        screen.Next({[&] {
            dialogEnabled = IsWindowEnabled(log.dialog);
            screen.Key(VK_RETURN, '\r');
        }});
        // The owner is 0, so the box has no window to disable and the dialog behind it stays
        // enabled.
        MessageBox(0, "Alone", "Title", MB_OK);
    });
    screen.Then([&] { EndDialog(log.dialog, 0); });
    RunMainDialog(log);
    EXPECT_TRUE(dialogEnabled);
}

TEST(MessageBox, LongTextIsWrappedToFitTheScreen) {
    TestScreen screen;
    std::string text;
    // Ten words of 5 letters and thirty of 6, each with a space, make 270 characters. At 6 units a
    // character that is 1620 on one line, far more than the 640 allowed below.
    for (int i = 0; i < 40; ++i)
        text += "word" + std::to_string(i) + " ";
    text += "\n\nlast line";
    RECT rect{};
    // Taken while the box is up, as its window is gone when MessageBox returns.
    screen.Then([&] { GetWindowRect(ActiveWindow(), &rect); });
    MessageBox(0, text.c_str(), "Title", MB_OK);
    EXPECT_LE(rect.right - rect.left, 640);
    EXPECT_GE(rect.left, 0);
    int lines = 0;
    for (const DrawnText& drawn : screen.drawn) {
        // True for a drawn line that begins with "word", which leaves out the title, the button
        // and the last line.
        if (drawn.text.rfind("word", 0) == 0) {
            ++lines;
            // The limit is 640 * 5 / 8 = 400 units, so a line holds at most 66 characters of 6.
            EXPECT_LE(static_cast<int>(drawn.text.size()) * 6, 640 * 5 / 8);
        }
    }
    EXPECT_GT(lines, 1);
    bool last = false;
    // Needs a drawn piece that is exactly "last line"; joined to the words before it, it would not
    // match.
    for (const DrawnText& drawn : screen.drawn)
        last = last || drawn.text == "last line";
    EXPECT_TRUE(last) << "a line feed starts a new line";
}

} // namespace
} // namespace tarvel_test
