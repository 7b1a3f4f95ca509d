#include "unzip_user.h"

#include "fail.h"
#include "platform/user.h"
#include "ui/main_dialog.h"

namespace fuzz {

using namespace win;
using namespace win::frontend;

namespace {

// A screen like a 640 x 480 desktop with an 8-point system font, as the script front end has.
constexpr Metrics kMetrics = {6, 13, 640, 480, 18, 3, 13, 32, 12, 1, 3};
// Far more answers than any run asks for: past them the program would not come to an end.
constexpr int kMostActions = 64;

} // namespace

const Metrics& UnzipUser::GetMetrics() {
    return kMetrics;
}

int UnzipUser::TextWidth(const char*, int length) {
    return length * kMetrics.baseX;
}

void UnzipUser::DialogStarted(HWND dialog) {
    if (dialog_ == 0) dialog_ = dialog;
}

void UnzipUser::BoxStarted(HWND box, HWND, const char*, const char*, UINT flags) {
    boxes_.push_back({box, flags});
}

void UnzipUser::BoxEnded(HWND box, int) {
    for (auto it = boxes_.begin(); it != boxes_.end(); ++it) {
        if (it->window == box) {
            boxes_.erase(it);
            break;
        }
    }
}

void UnzipUser::Click(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    DeliverMouse(kMouseMove, x, y, 0, time_ += 1000);
    DeliverMouse(kMouseLeftDown, x, y, 0, time_ += 1000);
    DeliverMouse(kMouseLeftUp, x, y, 0, time_ += 1000);
}

void UnzipUser::Press(int virtualKey, char character) {
    DeliverKey(virtualKey, static_cast<uint8_t>(character), true, 0, time_ += 1000);
    DeliverKey(virtualKey, 0, false, 0, time_ += 1000);
}

void UnzipUser::Answer(const Box& box) {
    bool escapes = GetDlgItem(box.window, IDCANCEL) != 0 || (box.flags & MB_TYPEMASK) == MB_OK;
    if (escapes) {
        Press(VK_ESCAPE, 27);
    } else {
        Press(VK_RETURN, '\r');
    }
}

// One step a wait: the untick click is taken before Unzip is clicked, so its effect is seen.
void UnzipUser::TakeDialogStep() {
    HWND runAfter = GetDlgItem(dialog_, sfx::kIdRunAfter);
    bool ticked = runAfter != 0 && SendMessage(runAfter, BM_GETCHECK, 0, 0) != 0;
    switch (step_) {
    case Step::kUntick:
        step_ = Step::kUnzip;
        if (ticked && IsWindowVisible(runAfter)) {
            Click(runAfter);
            return;
        }
        [[fallthrough]];
    case Step::kUnzip:
        if (ticked) Fail("the run-after check box is still ticked");
        SetDlgItemText(dialog_, sfx::kIdFolder, folder_.c_str());
        Click(GetDlgItem(dialog_, sfx::kIdUnzip));
        step_ = Step::kUnzipped;
        return;
    case Step::kUnzipped:
        DeliverClose();
        return;
    }
}

void UnzipUser::PumpInput(bool wait) {
    if (!wait) return; // the polls of a run: nobody clicks to abort it
    if (++actions_ > kMostActions) Fail("the program does not come to an end");
    HWND active = ActiveWindow();
    if (!boxes_.empty() && active == boxes_.back().window) {
        Answer(boxes_.back());
    } else if (dialog_ != 0 && active == dialog_) {
        TakeDialogStep();
    } else {
        DeliverClose();
    }
}

} // namespace fuzz
