// The smaller commands of the main dialog, and the two steps that follow a successful run.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace sfx {

// Explains the dialog in a box owned by dialogWindow.
void ShowHelp();
// The product name, version and notice, in a box owned by dialog.
void ShowAbout(win::HWND dialog);
// Starts the archiver associated with ZIP files on the program's own file. Returns 1 when it
// started; otherwise tells the user and returns 0.
int16_t RunArchiver();
// Starts an ANSI command line. Returns 1 when it started, with its instance in startedProgram;
// otherwise shows "Error running command", notes the failure in exitStatus and returns 0.
int16_t RunCommand(const char* commandLine);
extern win::HINSTANCE startedProgram; // the latest program RunCommand started
// Makes the OEM folder the current drive and directory. Returns 0, or 3 when the directory
// cannot be entered or is not safe (win::IsFolderSafe).
int16_t ChangeToFolder(const char* folder);

} // namespace sfx
