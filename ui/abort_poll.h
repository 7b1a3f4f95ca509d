// Progress and abort polling during an unzip run.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace sfx {

// The main dialog; 0 until it initialises, owner of every message box after that.
extern win::HWND dialogWindow;

// Empties the queue; a click or key press on the dialog asks "Abort unzip operation?". Returns 1
// when the user confirmed, and sets abortConfirmed, else 0.
int PollForAbort();
// 1 once the user has confirmed the abort question; the Unzip command clears it before each run,
// so that it can tell a run the user stopped from one that a failure ended.
extern int16_t abortConfirmed;
void SetCursorShape(win::UINT cursorId);

} // namespace sfx
