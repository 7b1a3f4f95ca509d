// The Windows 3.x shapes of the messages that differ from Win32's. The control messages of
// Windows 3.x count from WM_USER for each class; Win32 gave them numbers of their own. WM_COMMAND
// carried the id in wParam and the control and notification in lParam; Win32 packs the id and the
// notification into wParam and passes the control in lParam.
#pragma once

#include "platform/win_types.h"
#include "platform/windows/native/native.h"

namespace win::windows {

struct Win32Message {
    unsigned message;
    native::WParam wParam;
    native::LParam lParam;
};

// A message that the program sends to window, in the Win32 form for that window's class.
Win32Message ToWin32(native::Handle window, UINT message, WPARAM wParam, LPARAM lParam);

// A Win32 WM_COMMAND as Windows 3.x delivered it: the id, and the control's handle with the
// notification code.
void CommandToProgram(native::WParam wParam, native::LParam lParam, WPARAM* id, LPARAM* packed);

} // namespace win::windows
