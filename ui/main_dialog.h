// The main dialog and the program-wide values it shares with the rest of the program.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "startup/startup.h"

namespace sfx {

constexpr int kCommandSize = 100;

extern char unzipToFolder[kPathSize];        // OEM during a run, ANSI while the dialog shows it
extern char afterUnzipCommand[kCommandSize]; // the builder's command, empty for none
extern int16_t overwriteFlag;                // 1 before any unzip
// The command after unzipping once it has started, for WinMain to wait for; 0 when none has.
extern win::HINSTANCE commandToWaitFor;

// Control ids of the main dialog.
constexpr int kIdUnzip = 1;
constexpr int kIdClose = 2;
constexpr int kIdIntroduction = 101;
constexpr int kIdOverwrite = 102;
constexpr int kIdLongCommand = 103;
constexpr int kIdHelp = 104;
constexpr int kIdFolderLabel = 105;
constexpr int kIdFolder = 106;
constexpr int kIdStatus = 109;
constexpr int kIdRunAfter = 111;
constexpr int kIdAbout = 112;
constexpr int kIdRunArchiver = 113;

win::BOOL MainDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                         win::LPARAM lParam);
void Use3dControls(int enable, win::HINSTANCE instance);

} // namespace sfx
