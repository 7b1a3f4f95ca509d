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
// In 64 bits: an archive may pass 4 GiB, where the 32-bit seek reports an error.
int64_t archiveStart, archiveEnd;
int shownPercent = -1; // -1: the plain caption is shown

} // namespace

void StartProgress() {
    win::GetWindowText(dialogWindow, plainCaption, sizeof plainCaption);
    archiveStart = HeaderZipStart();
    archiveEnd = win::_llseeki64(selfFile, 0, 2);
    shownPercent = -1;
}

void ShowProgress() {
    int64_t span = archiveEnd - archiveStart;
    if (span <= 0) return; // no run
    int64_t done = win::_llseeki64(selfFile, 0, 1) - archiveStart;
    if (done < 0) return;
    // done * 100 stays within 63 bits for any file below 2^56 bytes.
    constexpr int64_t kLargestExact = int64_t{1} << 56;
    int percent = done >= span           ? 100
                  : span < kLargestExact ? static_cast<int>(done * 100 / span)
                                         : static_cast<int>(done / (span / 100));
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
