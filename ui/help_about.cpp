// Help and About: two plain boxes.
#include "archive/entry.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "ui/abort_poll.h"
#include "ui/commands.h"

namespace sfx {

// 500 bytes hold the help text for a file name of up to 231 characters; a longer name is cut.
void ShowHelp() {
    char text[500];
    win::wsprintf(text, LookupMessage(kMsgHelp), FileNamePart(selfPath));
    win::MessageBox(dialogWindow, text, kTitle, win::MB_OK);
}

void ShowAbout(win::HWND dialog) {
    win::MessageBox(dialog, LookupMessage(kMsgAbout), kTitle, win::MB_OK);
}

} // namespace sfx
