#include "startup/abort.h"

#include "platform/user.h"
#include "ui/abort_poll.h"

namespace sfx {

const char kTitle[] = "Tarvel Self-Extractor";
const char kHeaderCorruptText[] =
    "Tarvel Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";

win::CATCHBUF* abortFrame;

void AbortUnzip(int code) {
    win::Throw(*abortFrame, code);
}

void ShowFatal(const char* text) {
    win::MessageBox(dialogWindow, text, kTitle, win::MB_OK | win::MB_ICONHAND);
    AbortUnzip(kAbortFailed);
}

void ShowHeaderCorrupt() {
    ShowFatal(kHeaderCorruptText);
}

} // namespace sfx
