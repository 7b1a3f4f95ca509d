// The task queue: input turned into messages with the window, wParam and lParam that Windows gives
// them, the order of posted, input and paint messages, key state and cursors.
#include "support/test_screen.h"

namespace tarvel_test {
namespace {

// Takes every message queued now, translating keys as a message loop does; paints are dispatched
// (they would come back forever otherwise) and left out.
std::vector<MSG> Drain() {
    std::vector<MSG> seen;
    MSG message;
    // TranslateMessage queues the character message that a key makes, so the loop runs on until
    // those are taken too. A key is stored before it is translated, which puts WM_KEYDOWN ahead of
    // its WM_CHAR in the result.
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
        if (message.message == WM_PAINT) {
            DispatchMessage(&message);
            continue;
        }
        seen.push_back(message);
        TranslateMessage(&message);
    }
    return seen;
}

struct Expected {
    UINT message;
    WPARAM wParam;
    DWORD bits; // lParam & kBits
};
// Bits 16 to 28, among them the scan code and the extended-key bit, are masked out, so a
// difference there goes unnoticed.
constexpr DWORD kBits = 0xE000FFFF; // transition, previous state, context code, repeat count

void ExpectKeys(const std::vector<MSG>& seen, const std::vector<Expected>& expected) {
    // A failed ASSERT returns from this helper alone, before the loop can index past the shorter
    // vector; the calling test carries on.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].message, expected[i].message);
        EXPECT_EQ(seen[i].wParam, expected[i].wParam);
        EXPECT_EQ(static_cast<DWORD>(seen[i].lParam) & kBits, expected[i].bits);
    }
}

// Runs body inside the main dialog's modal loop, with the dialog up.
void WithDialog(TestScreen& screen, DialogLog& log, const std::function<void()>& body) {
    screen.Then([&log, body] {
        body();
        EndDialog(log.dialog, 0);
    });
    RunMainDialog(log);
}

TEST(Queue, KeyMessagesCarryTheirTransitionAndStateBits) {
    TestScreen screen;
    DialogLog log;
    std::vector<MSG> seen;
    WithDialog(screen, log, [&] {
        DeliverKey('A', 'a', true, 0, 1);
        DeliverKey('A', 'a', true, 0, 2); // held: a repeat
        DeliverKey('A', 0, false, 0, 3);
        // Alt turns the pair into WM_SYSKEYDOWN and WM_SYSKEYUP and sets bit 29: 0x20000001 going
        // down. The release adds bits 31 and 30, which gives 0xE0000001.
        DeliverKey('X', 'x', true, kAlt, 4);
        DeliverKey('X', 0, false, kAlt, 5);
        DeliverKey(0, 0xE9, true, 0, 6); // é: the key comes from the character
        seen = Drain();
        // Checked while the dialog is still up, since GetDlgItem needs it. Keys and the characters
        // made from them both belong to the edit field, not to the dialog.
        for (const MSG& message : seen)
            EXPECT_EQ(message.hwnd, GetDlgItem(log.dialog, 106));
    });
    ExpectKeys(seen, {
                         {WM_KEYDOWN, 'A', 0x00000001},
                         {WM_CHAR, 'a', 0x00000001}, // bit 31 clear: the key is going down
                         {WM_KEYDOWN, 'A', 0x40000001},
                         {WM_CHAR, 'a', 0x40000001},
                         {WM_KEYUP, 'A', 0xC0000001},
                         {WM_SYSKEYDOWN, 'X', 0x20000001},
                         {WM_SYSCHAR, 'x', 0x20000001},
                         {WM_SYSKEYUP, 'X', 0xE0000001},
                         {WM_KEYDOWN, 0xDE, 0x00000001},
                         {WM_CHAR, 0xC3, 0x00000001}, // UTF-8, one byte a message
                         {WM_CHAR, 0xA9, 0x00000001},
                     });
}

TEST(Queue, MouseInputGoesToTheWindowUnderThePointer) {
    TestScreen screen;
    DialogLog log;
    std::vector<MSG> seen;
    HWND unzip = 0;
    RECT button{}, frame{};
    WithDialog(screen, log, [&] {
        unzip = GetDlgItem(log.dialog, 1);
        GetWindowRect(unzip, &button);
        GetWindowRect(log.dialog, &frame);
        // The offsets 3 and 2 come back in the client messages as (2 << 16) | 3, with y in the
        // high word.
        int x = button.left + 3, y = button.top + 2;
        int captionY = frame.top + 3 + 5;
        DeliverMouse(kMouseMove, x, y, 0, 1000);
        // wParam tells which buttons are down after the event: MK_RBUTTON with the press, nothing
        // with the release.
        DeliverMouse(kMouseRightDown, x, y, kShift, 2000);
        DeliverMouse(kMouseRightUp, x, y, 0, 2100);
        DeliverMouse(kMouseLeftDown, frame.left + 40, captionY, 0, 3000);
        DeliverMouse(kMouseLeftUp, frame.left + 40, captionY, 0, 3100);
        DeliverMouse(kMouseLeftDown, frame.left + 41, captionY, 0, 3200); // quick: a double click
        DeliverMouse(kMouseLeftUp, frame.left + 41, captionY, 0, 3300);
        seen = Drain();
    });
    struct Want {
        UINT message;
        HWND window;
        WPARAM wParam;
        LPARAM lParam;
    };
    const int captionY = frame.top + 8;
    // Each of the seven inputs yields two messages, so fourteen are wanted. WM_SETCURSOR comes
    // first, with the hit-test code in the low word of lParam and the coming mouse message in the
    // high word; then comes that message. Client messages give a position relative to the window,
    // while the WM_NC ones give screen coordinates and carry HTCAPTION in wParam.
    const std::vector<Want> want = {
        {WM_SETCURSOR, unzip, unzip, static_cast<LPARAM>((WM_MOUSEMOVE << 16) | HTCLIENT)},
        {WM_MOUSEMOVE, unzip, 0, (2 << 16) | 3},
        {WM_SETCURSOR, unzip, unzip, static_cast<LPARAM>((WM_RBUTTONDOWN << 16) | HTCLIENT)},
        {WM_RBUTTONDOWN, unzip, MK_RBUTTON | MK_SHIFT, (2 << 16) | 3},
        {WM_SETCURSOR, unzip, unzip, static_cast<LPARAM>((WM_RBUTTONUP << 16) | HTCLIENT)},
        {WM_RBUTTONUP, unzip, 0, (2 << 16) | 3},
        {WM_SETCURSOR, log.dialog, log.dialog,
         static_cast<LPARAM>((WM_NCLBUTTONDOWN << 16) | HTCAPTION)},
        {WM_NCLBUTTONDOWN, log.dialog, HTCAPTION, (captionY << 16) | (frame.left + 40)},
        {WM_SETCURSOR, log.dialog, log.dialog,
         static_cast<LPARAM>((WM_NCLBUTTONUP << 16) | HTCAPTION)},
        {WM_NCLBUTTONUP, log.dialog, HTCAPTION, (captionY << 16) | (frame.left + 40)},
        {WM_SETCURSOR, log.dialog, log.dialog,
         static_cast<LPARAM>((WM_NCLBUTTONDBLCLK << 16) | HTCAPTION)},
        {WM_NCLBUTTONDBLCLK, log.dialog, HTCAPTION, (captionY << 16) | (frame.left + 41)},
        {WM_SETCURSOR, log.dialog, log.dialog,
         static_cast<LPARAM>((WM_NCLBUTTONUP << 16) | HTCAPTION)},
        {WM_NCLBUTTONUP, log.dialog, HTCAPTION, (captionY << 16) | (frame.left + 41)},
    };
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].message, want[i].message);
        EXPECT_EQ(seen[i].hwnd, want[i].window);
        EXPECT_EQ(seen[i].wParam, want[i].wParam);
        EXPECT_EQ(seen[i].lParam, want[i].lParam);
    }
}

TEST(Queue, ClientDoubleClicksNeedTheSameWindowSoonAndClose) {
    TestScreen screen;
    DialogLog log;
    std::vector<UINT> presses;
    WithDialog(screen, log, [&] {
        RECT field;
        GetWindowRect(GetDlgItem(log.dialog, 106), &field);
        int x = field.left + 5, y = field.top + 3;
        // Pairs of x and time. The second press comes 200 ms and 1 pixel after the first. The
        // third is just as near to the second, but a double click uses up the press before it. The
        // fourth comes 1000 ms later. The fifth is quick enough at 100 ms, but 30 pixels away.
        const std::pair<int, DWORD> kClicks[] = {
            {x, 10000},      {x + 1, 10200}, // a double click
            {x, 10400},                      // a third press starts again
            {x, 11400},                      // too late
            {x + 30, 11500},                 // too far
        };
        for (auto [at, when] : kClicks) {
            DeliverMouse(kMouseLeftDown, at, y, 0, when);
            DeliverMouse(kMouseLeftUp, at, y, 0, when + 50);
        }
        for (const MSG& message : Drain()) {
            if (message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONDBLCLK) {
                presses.push_back(message.message);
            }
        }
    });
    EXPECT_EQ(presses, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN,
                                          WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
}

TEST(Queue, PostedMessagesComeFirstThenInputThenPaint) {
    TestScreen screen;
    DialogLog log;
    std::vector<UINT> order;
    WithDialog(screen, log, [&] {
        // Clears what opening the dialog left in the queue, so that order holds just the three
        // messages made below.
        Drain();
        // The paint, the key and the posted message are made in the reverse of the order expected,
        // so a queue that went by arrival would fail.
        InvalidateRect(GetDlgItem(log.dialog, 109), nullptr, FALSE);
        DeliverKey(VK_HOME, 0, false, 0, 1); // a release changes nothing, so nothing more to paint
        PostMessage(log.dialog, WM_USER + 5, 0, 0);
        MSG message;
        while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
            order.push_back(message.message);
            // Dispatching WM_PAINT lets the window validate its area; without that the loop would
            // not end.
            DispatchMessage(&message);
        }
    });
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 5, WM_KEYUP, WM_PAINT}));
}

TEST(Queue, KeyStateIsThatOfTheLatestInputMessage) {
    TestScreen screen;
    DialogLog log;
    std::vector<bool> held;
    WithDialog(screen, log, [&] {
        // Both events are delivered before either is read. Shift is down in the first and up in
        // the second, so a state updated at delivery would read as up both times. The expected
        // true, false shows that it moves on as each message is removed.
        DeliverKey(VK_HOME, 0, true, kShift, 1);
        DeliverKey(VK_HOME, 0, false, 0, 2);
        MSG message;
        while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
            if (message.message == WM_PAINT) {
                DispatchMessage(&message);
                continue;
            }
            // A negative result has the high bit set, which means the key is down.
            held.push_back(GetKeyState(VK_SHIFT) < 0);
        }
    });
    EXPECT_EQ(held, (std::vector<bool>{true, false}));
}

TEST(Cursor, SystemCursorsAndChangesOnly) {
    TestScreen screen;
    EXPECT_EQ(LoadCursor(0, 12345), 0);
    HCURSOR wait = LoadCursor(0, IDC_WAIT), arrow = LoadCursor(0, IDC_ARROW);
    EXPECT_NE(wait, arrow);
    EXPECT_EQ(SetCursor(wait), arrow) << "the arrow at start";
    // Setting the shape already shown reports nothing, so three calls leave two entries in
    // screen.pointers.
    SetCursor(wait);
    EXPECT_EQ(SetCursor(arrow), wait);
    EXPECT_EQ(screen.pointers, (std::vector<Pointer>{kPointerWait, kPointerArrow}));
}

} // namespace
} // namespace tarvel_test
