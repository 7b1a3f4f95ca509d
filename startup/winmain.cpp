// WinMain: from the task start-up to the program's end.
#include "platform/task.h"

#include <cstring>

#include "archive/listing.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "platform/user.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/sfx_header.h"
#include "startup/startup.h"
#include "ui/main_dialog.h"

using namespace sfx;

int sfx::exitStatus = kExitNoRun;

namespace {

// The dialog runs from a zero-filled copy of its template; without memory for it there is no
// dialog and nothing is said, but the exit status tells that nothing could be done.
void RunMainDialog(win::HINSTANCE instance) {
    win::HGLOBAL block =
        win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, kDialogTemplateBlock);
    void* bytes = win::GlobalLock(block);
    if (bytes == nullptr) {
        exitStatus = kExitFailed;
        return;
    }
    memcpy(bytes, LookupMessage(kMsgDialogTemplate), kDialogTemplateSize);
    if (win::DialogBoxIndirect(instance, block, 0, MainDialogProc) == -1) exitStatus = kExitFailed;
    win::GlobalUnlock(block);
    win::GlobalFree(block);
}

} // namespace

void sfx::NoteWindowsVersion(win::DWORD version) {
    auto lowWord = static_cast<win::WORD>(version);
    if (lowWord == 0x0A03) isWindows310 = 1; // 3.10
    if (lowWord == 0x5F03) isWindows95 = 1;  // 3.95 is how Windows 95 reports itself
}

// The builder fills in every field of the record; the program as built has them all zero.
bool IsSelfExtractingFile() {
    return HeaderZipStart() != 0 || HeaderStubCrc() != 0;
}

int WinMain(win::HINSTANCE instance, win::HINSTANCE, char*, int) {
    win::SetErrorMode(win::SEM_FAILCRITICALERRORS | win::SEM_NOOPENFILEERRORBOX);
    NoteWindowsVersion(win::GetVersion());
    win::GetModuleFileName(instance, selfPath, kPathSize - 1);
    win::OemToAnsi(selfPath, selfPath);

    // The start-up abort frame: a failure has been shown, and the program simply ends.
    if (WithAbortFrame(InitSelfExtractor) != kNoAbort) return kExitFailed;

    // A listing or a test, which the command line asks for, in the dialog's place.
    if (win::Work work = win::RequestedWork(); work != win::Work::kDialog) {
        int status = work == win::Work::kList ? ListArchive() : TestArchive();
        ReleaseResources();
        return status;
    }

    Use3dControls(HeaderUse3dControls(), instance);

    // The builder's start-up message, shown as stored, then freed.
    if (startupMessage != nullptr) {
        win::MessageBox(0, startupMessage, kTitle, win::MB_OK);
        win::LocalFree(startupMessage);
        startupMessage = nullptr;
    }

    RunMainDialog(instance);
    Use3dControls(0, instance);
    ReleaseResources();
    // The program ends only after the command it ran after unzipping, which owns the terminal
    // until then, and passes its status on.
    if (commandToWaitFor != 0) exitStatus = win::WaitForProgram(commandToWaitFor);
    return exitStatus;
}
