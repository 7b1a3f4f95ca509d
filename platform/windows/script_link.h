// What the relay files tell the script front end's input side (script_input.cpp): which modal
// window waits for input, and when the program waits.
#pragma once

#include "platform/win_types.h"

namespace win::windows {

// A modal dialog or message box has started / ended; the latest is the one that takes input.
void ModalStarted(HWND window);
void ModalEnded(HWND window);

// The program waits in a modal loop (a dialog's or a box's): the installed front end takes its
// steps. Returns whether it delivered input.
bool WaitingForInput();
// A poll found the queue empty.
void Polled();

} // namespace win::windows
