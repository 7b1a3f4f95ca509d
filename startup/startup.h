// Start-up and shutdown: the program-wide values they own and the steps around the dialog.
#pragma once

#include <cstdint>

#include "platform/paths.h"
#include "platform/win_types.h"

namespace sfx {

// The longest path the platform takes, a terminator and one spare byte (262 on Windows, as the
// Windows 3.x buffers were).
constexpr int kPathSize = win::kLongestPath + 2;

extern char selfPath[kPathSize]; // the program's own path, ANSI
extern int16_t isWindows310;
extern int16_t isWindows95;
extern char* startupMessage; // 514-byte block, or null when there is none

constexpr unsigned kStartupMessageBlock = 514;

// The outcome that WinMain returns as the process's exit status, for scripts and installers to act
// on: a failure never ends with 0.
constexpr int kExitUnzipped = 0; // a run unzipped the archive (files the user kept count as done)
constexpr int kExitNoRun = 1;    // no run completed: Close, Cancel at a question, a confirmed abort
constexpr int kExitFailed = 2;   // a failure was shown, or the command could not be started
// The outcome so far: kExitNoRun until the dialog's runs and commands say otherwise. The command
// run after unzipping, when it is waited for, has the last word with its own status.
extern int exitStatus;

// Sets isWindows310 or isWindows95 from what GetVersion reported; the in-use test reads them.
void NoteWindowsVersion(win::DWORD version);
// Every step passes or aborts; returns 1.
int InitSelfExtractor();
// Frees the window and the two I/O blocks and closes the program's files.
void ReleaseResources();

} // namespace sfx
