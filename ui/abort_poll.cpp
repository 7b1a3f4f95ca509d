// Abort polling during an unzip run, and the cursor it keeps up.
#include "ui/abort_poll.h"

#include "platform/user.h"
#include "startup/abort.h"
#include "startup/message_table.h"

namespace sfx {

int16_t abortConfirmed;

int PollForAbort() {
    win::MSG message;
    for (;;) {
        if (!win::PeekMessage(&message, 0, 0, 0, win::PM_REMOVE)) return 0;
        switch (message.message) {
        // Mouse movement is not dispatched; it only puts the wait cursor back.
        case win::WM_SETCURSOR:
        case win::WM_NCMOUSEMOVE:
        case win::WM_MOUSEMOVE:
            SetCursorShape(win::IDC_WAIT);
            continue;
        case win::WM_CHAR:
            // Only a character with its transition bit set counts as a key press.
            if ((static_cast<uint32_t>(message.lParam) & 0x80000000u) == 0) continue;
            break;
        // These never reach DispatchMessage, so a click on a dialog button does not start a
        // command in mid-run.
        case win::WM_VKEYTOITEM:
        case win::WM_NCLBUTTONDOWN:
        case win::WM_NCLBUTTONDBLCLK:
        case win::WM_KEYDOWN:
        case win::WM_LBUTTONDOWN:
        case win::WM_LBUTTONDBLCLK:
            break;
        default:
            // The rest, such as WM_PAINT, is dispatched, so the windows stay drawn while the run
            // holds the thread.
            win::TranslateMessage(&message);
            win::DispatchMessage(&message);
            continue;
        }
        // Only the dialog and its direct children count; input for another window is dropped
        // without a question.
        if (message.hwnd != dialogWindow && win::GetParent(message.hwnd) != dialogWindow) continue;
        int answer = win::MessageBox(dialogWindow, LookupMessage(kMsgAbortQuestion), kTitle,
                                     win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2);
        // No ends this poll without going back to the queue.
        if (answer != win::IDYES) return 0;
        abortConfirmed = 1;
        return 1;
    }
}

void SetCursorShape(win::UINT cursorId) {
    // Instance 0 selects the system's predefined cursors.
    win::SetCursor(win::LoadCursor(0, cursorId));
}

} // namespace sfx
