// The run's share of the archive, by the own file's position between the archive's start and the
// file's end.
#include "ui/run_progress.h"

#include <cstdint>

#include "platform/kernel.h"
#include "platform/user.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "ui/abort_poll.h"

namespace sfx {
namespace {

// The caption that StartDialog set: the title, " - " and a file name of up to 226 characters.
char plainCaption[300];
win::LONG archiveStart, archiveEnd;
int shownPercent = -1; // -1: the plain caption is shown

} // namespace

void StartProgress() {
    win::GetWindowText(dialogWindow, plainCaption, sizeof plainCaption);
    archiveStart = static_cast<win::LONG>(HeaderZipStart());
    archiveEnd = win::_llseek(selfFile, 0, 2);
    shownPercent = -1;
}

void ShowProgress() {
    win::LONG span = archiveEnd - archiveStart;
    if (span <= 0) return; // no run
    win::LONG done = win::_llseek(selfFile, 0, 1) - archiveStart;
    if (done < 0) return;
    int percent = done >= span ? 100 : static_cast<int>(int64_t{done} * 100 / span);
    if (percent == shownPercent) return;
    shownPercent = percent;
    char caption[sizeof plainCaption + 8];
    win::wsprintf(caption, "%d%% - %s", percent, plainCaption);
    win::SetWindowText(dialogWindow, caption);
}

void EndProgress() {
    if (shownPercent >= 0) win::SetWindowText(dialogWindow, plainCaption);
    shownPercent = -1;
    archiveStart = archiveEnd = 0;
}

} // namespace sfx
