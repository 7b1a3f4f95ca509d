// What the rest of the POSIX platform may ask of the window system, beyond the USER calls of
// platform/user.h.
#pragma once

#include "platform/win_types.h"

namespace win::user {

// The beveled 3D look of the controls: on while the built-in 3D-controls library is registered
// (platform/posix/three_d_controls.h); plain outlines otherwise.
bool Is3dLook();

// WinExec calls these around starting a program, so that the front end can record the command or
// hand the screen back to it for that time. result is WinExec's result (32 or more: started).
void BeforeExec(const char* commandLine);
void AfterExec(const char* commandLine, UINT result);

// The modal loops of dialogs and message boxes that run, for Catch to note; EndModalLoops ends
// the innermost ones, as each would end with a result of 0, until keep run, for Throw on its way
// out of them.
int ModalLoopsRunning();
void EndModalLoops(int keep);

} // namespace win::user
