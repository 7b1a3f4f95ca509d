// WinMain: from the task start-up to the program's end.
#include "platform/task.h"

#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "platform/user.h"
#include "startup/abort.h"
#include "startup/startup.h"

using namespace sfx;

void sfx::NoteWindowsVersion(win::DWORD version) {
    auto lowWord = static_cast<win::WORD>(version);
    if (lowWord == 0x0A03) isWindows310 = 1; // 3.10
    if (lowWord == 0x5F03) isWindows95 = 1;  // 3.95 is how Windows 95 reports itself
}

int WinMain(win::HINSTANCE instance, win::HINSTANCE, char*, int) {
    win::SetErrorMode(win::SEM_FAILCRITICALERRORS | win::SEM_NOOPENFILEERRORBOX);
    NoteWindowsVersion(win::GetVersion());
    win::GetModuleFileName(instance, selfPath, 261);
    win::OemToAnsi(selfPath, selfPath);

    // The start-up abort frame: a failure has been shown, and the program simply ends.
    try {
        InitSelfExtractor();
    } catch (const AbortSignal&) {
        return 0;
    }

    // The builder's start-up message, shown as stored, then freed.
    if (startupMessage != nullptr) {
        win::MessageBox(0, startupMessage, kTitle, win::MB_OK);
        win::LocalFree(startupMessage);
        startupMessage = nullptr;
    }

    ReleaseResources();
    return 0;
}
