/*
 * Defines the dialog's shared values, which start zero or empty except for overwriteFlag.
 */
#include "ui/main_dialog.h"

namespace sfx {

char unzipToFolder[kPathSize];
char afterUnzipCommand[kCommandSize];
int16_t overwriteFlag = 1;
win::HINSTANCE commandToWaitFor;

} // namespace sfx

#include "ui/abort_poll.h"

namespace sfx {

win::HWND dialogWindow;

} // namespace sfx
