// PollForAbort over each row of its sorting of messages: cursor messages dropped with the
// hourglass set, input for the dialog or one of its controls asks, input for any other window is
// dropped, a character counts only with its transition bit set, everything else is dispatched.
#include "startup/abort.h"
#include "startup/message_table.h"
#include "support/test_screen.h"
#include "ui/abort_poll.h"

namespace tarvel_test {
namespace {

// Where a row's message is posted: kDialog is the main dialog itself, kControl its item 1, and
// kOtherWindow the button with id 5 of a second dialog that is open only around that one poll.
enum Target { kDialog, kControl, kOtherWindow };

// No row sets both asks and dispatched. A row with neither expects the message to vanish: it is
// taken from the queue, no question comes, and the dialog procedure never sees it. For
// kOtherWindow only the missing question is checked.
struct PollCase {
    const char* label;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Target target;
    bool asks;       // the question comes up
    bool dispatched; // the dialog procedure sees the message
};

// Bit 31 of a keyboard message's lParam, the transition state. The two WM_CHAR rows differ in this
// bit alone, so it alone must decide between silence and the question.
constexpr LPARAM kTransition = static_cast<LPARAM>(0x80000000u);

const PollCase kCases[] = {
    {"mouse move", WM_MOUSEMOVE, 0, 0, kDialog, false, false},
    {"non-client mouse move", WM_NCMOUSEMOVE, HTCAPTION, 0, kDialog, false, false},
    {"set cursor", WM_SETCURSOR, 0, HTCLIENT, kDialog, false, false},
    {"left press on the dialog", WM_LBUTTONDOWN, MK_LBUTTON, 0, kDialog, true, false},
    {"left press on a control", WM_LBUTTONDOWN, MK_LBUTTON, 0, kControl, true, false},
    {"left double click", WM_LBUTTONDBLCLK, MK_LBUTTON, 0, kControl, true, false},
    {"press on the caption", WM_NCLBUTTONDOWN, HTCAPTION, 0, kDialog, true, false},
    {"double click on the caption", WM_NCLBUTTONDBLCLK, HTCAPTION, 0, kDialog, true, false},
    {"key press on a control", WM_KEYDOWN, VK_SPACE, 1, kControl, true, false},
    {"key to item", WM_VKEYTOITEM, 0, 0, kDialog, true, false},
    {"character, transition bit clear", WM_CHAR, 'a', 1, kControl, false, false},
    {"character, transition bit set", WM_CHAR, 'a', kTransition | 1, kControl, true, false},
    {"left press on another window", WM_LBUTTONDOWN, MK_LBUTTON, 0, kOtherWindow, false, false},
    {"key press on another window", WM_KEYDOWN, 'A', 1, kOtherWindow, false, false},
    {"right press", WM_RBUTTONDOWN, MK_RBUTTON, 0, kDialog, false, true},
    {"key release", WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001u), kDialog, false, true},
    {"system key", WM_SYSKEYDOWN, 'U', 0x20000001, kDialog, false, true},
    {"a message of the program's own", WM_USER + 9, 0, 0, kDialog, false, true},
};

// A second dialog, not owned by the main one, for input aimed elsewhere.
HWND OpenOtherDialog(TestScreen& screen, const std::function<void(HWND other)>& body) {
    // Static, so that the step below can use it while capturing only body. It keeps its contents
    // from one call to the next, hence the reset before each use.
    static DialogLog otherLog;
    // The dialog procedure logs through the currentLog pointer, so it is turned to otherLog while
    // the second dialog stands and put back afterwards. Without that the second dialog's handle
    // and messages would land in the main dialog's log.
    DialogLog* saved = currentLog;
    otherLog = DialogLog{};
    currentLog = &otherLog;
    // Queued before the dialog opens, because DialogBoxIndirect returns only once the dialog has
    // ended. The step therefore has to end it itself, after body has run.
    screen.Next({[body] {
        body(otherLog.dialog);
        EndDialog(otherLog.dialog, 0);
    }});
    TemplateWriter writer(0x90C800C4, 0, 0, 80, 40, "Other", "MS Sans Serif");
    writer.Item(5, 0x80, 0x50010000, 4, 4, 40, 14, "&Other");
    HGLOBAL block = writer.Block();
    // The owner is 0: an owner would be disabled while this modal dialog is up, and the main
    // dialog must stay as it is for the poll.
    DialogBoxIndirect(kProgramInstance, block, 0, LoggingDialogProc);
    GlobalFree(block);
    currentLog = saved;
    return 0;
}

// The question is message 0 of the program's own table.
class PollForAbort : public ::testing::Test {
  protected:
    void SetUp() override { LoadMessages(); }
};

// The poll runs inside a step of the live main dialog, and what it did is checked after
// RunMainDialog has returned. A row that asks runs twice, first with No and then with Yes, each
// time on a new screen and log so that counts begin at zero.
TEST_F(PollForAbort, SortsEachMessageAsItsRowSays) {
    for (const PollCase& c : kCases) {
        for (int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(std::string(c.label) + (answer == IDYES ? ", Yes" : ", No"));
            TestScreen screen;
            DialogLog log;
            log.onInit = [](HWND dialog) { sfx::dialogWindow = dialog; };
            // Neither of the poll's two results, so a poll that never ran fails the check below.
            int result = -1;
            size_t seenBefore = 0;
            auto poll = [&](HWND target) {
                MSG drain;
                // Opening the dialog leaves messages of its own behind. They are dispatched first,
                // so that the posted message is the one the poll has to sort.
                while (PeekMessage(&drain, 0, 0, 0, PM_REMOVE))
                    DispatchMessage(&drain);
                // Log entries before this index belong to the opening and the drain; the search
                // for the message starts here.
                seenBefore = log.messages.size();
                sfx::SetCursorShape(IDC_ARROW);
                // Cleared after the arrow is set, so that the list holds only what the poll itself
                // sets.
                screen.pointers.clear();
                PostMessage(target, c.message, c.wParam, c.lParam);
                if (c.asks) {
                    // The question is modal inside PollForAbort, so the click that answers it must
                    // be waiting before the poll begins.
                    screen.Next(
                        {[&screen, answer] { screen.Click(GetDlgItem(ActiveWindow(), answer)); }});
                }
                result = sfx::PollForAbort();
            };
            screen.Then([&] {
                if (c.target == kOtherWindow) {
                    OpenOtherDialog(screen, [&](HWND other) { poll(GetDlgItem(other, 5)); });
                } else {
                    poll(c.target == kDialog ? log.dialog : GetDlgItem(log.dialog, 1));
                }
                EndDialog(log.dialog, 0);
            });
            RunMainDialog(log);

            EXPECT_EQ(result, c.asks && answer == IDYES ? 1 : 0);
            // An ASSERT, because the lines below index the first box.
            ASSERT_EQ(screen.boxFlags.size(), c.asks ? 1u : 0u);
            if (c.asks) {
                EXPECT_EQ(screen.boxFlags[0], 0x0124u);
                EXPECT_EQ(screen.boxTexts[0], "Abort unzip operation?");
                EXPECT_EQ(screen.boxOwners[0], log.dialog);
            }
            bool seen = false;
            for (size_t i = seenBefore; i < log.messages.size(); ++i) {
                seen = seen || log.messages[i].first == c.message;
            }
            // A message for the other window's button would not show in this log whether dropped
            // or dispatched, so seen proves nothing there.
            if (c.target != kOtherWindow) {
                EXPECT_EQ(seen, c.dispatched);
            }
            bool cursorMessage = c.message == WM_MOUSEMOVE || c.message == WM_NCMOUSEMOVE ||
                                 c.message == WM_SETCURSOR;
            if (cursorMessage) {
                EXPECT_EQ(screen.pointers, std::vector<Pointer>{kPointerWait});
            }
            if (!c.asks) break; // No and Yes only matter where there is a question
        }
    }
}

TEST_F(PollForAbort, AnEmptyQueueReturnsAtOnceAndPaintingGoesOn) {
    TestScreen screen;
    DialogLog log;
    log.onInit = [](HWND dialog) { sfx::dialogWindow = dialog; };
    int empty = -1, withPaint = -1;
    bool statusShown = false;
    screen.Then([&] {
        MSG drain;
        while (PeekMessage(&drain, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&drain);
        empty = sfx::PollForAbort();
        // Forgets what was drawn when the dialog opened. SetDlgItemText changes the text, and the
        // poll must then let the painting through for the line to appear in the list.
        screen.drawn.clear();
        SetDlgItemText(log.dialog, 109, "Unzipping a.txt");
        withPaint = sfx::PollForAbort();
        for (const DrawnText& drawn : screen.drawn) {
            statusShown = statusShown || drawn.text == "Unzipping a.txt";
        }
        EndDialog(log.dialog, 0);
    });
    RunMainDialog(log);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(withPaint, 0);
    EXPECT_TRUE(statusShown) << "the status line was painted during the poll";
    EXPECT_TRUE(screen.boxFlags.empty());
}

// A real click on Close during a run: the question comes, No lets the run go on, and the button
// is never pressed.
TEST_F(PollForAbort, AClickDuringARunAsksAndNoLetsItGoOn) {
    TestScreen screen;
    DialogLog log;
    log.onInit = [](HWND dialog) { sfx::dialogWindow = dialog; };
    std::vector<int> results;
    screen.Then([&] {
        MSG drain;
        while (PeekMessage(&drain, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&drain);
        sfx::SetCursorShape(IDC_WAIT);
        screen.Click(GetDlgItem(log.dialog, 2));
        screen.Next({[&] { screen.Click(GetDlgItem(ActiveWindow(), IDNO)); }});
        // The first poll meets the press and asks. The two after it show that what remains of the
        // same click neither asks again nor presses the button.
        results.push_back(sfx::PollForAbort());
        results.push_back(sfx::PollForAbort());
        results.push_back(sfx::PollForAbort());
        sfx::SetCursorShape(IDC_ARROW);
        EndDialog(log.dialog, 0);
    });
    RunMainDialog(log);
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(screen.boxFlags.size(), 1u);
    EXPECT_TRUE(log.commands.empty()) << "Close was not pressed";
    EXPECT_EQ(screen.pointers.front(), kPointerWait);
    EXPECT_EQ(screen.pointers.back(), kPointerArrow);
}

} // namespace
} // namespace tarvel_test
