// The handle table: the program's 16-bit window handles for the real windows. A window gets a
// handle the first time the program meets it (made from a template, a message's window, a
// relative of a window it knows), and keeps it while it exists.
#pragma once

#include "platform/win_types.h"
#include "platform/windows/native/native.h"

namespace win::windows {

// 0 for no window; 0 as well when the table is full.
HWND ToProgram(native::Handle window);
native::Handle ToNative(HWND window);

} // namespace win::windows
