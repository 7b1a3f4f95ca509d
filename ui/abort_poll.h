// Progress and abort polling during an unzip run.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace sfx {

// The main dialog; 0 until it initialises, owner of every message box after that.
extern win::HWND dialogWindow;

// Empties the queue; a click or key press on the dialog asks "Abort unzip operation?". Returns 1
// when the user confirmed, else 0.
int PollForAbort();
void SetCursorShape(win::UINT cursorId);

} // namespace sfx
