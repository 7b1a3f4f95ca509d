// The main dialog: it proposes a folder, runs the unzip and reports how it went.
#include "ui/main_dialog.h"

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/path_text.h"
#include "archive/walk.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "platform/user.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/startup.h"
#include "ui/abort_poll.h"
#include "ui/commands.h"
#include "ui/run_progress.h"

namespace sfx {

namespace {

char runLabel[kCommandSize]; // the run-after check box's label is built here

constexpr int kFolderFieldLimit = 260;
constexpr int kTempPrefixLength = 5;          // "TEMP="
constexpr win::UINT kWindowsFolderRead = 251; // leaves room for "\TEMP"
constexpr int kLongCommand = 10;              // longer commands go below the check box

// 300 bytes hold the introduction, the caption and the success text for a file name of up to 226
// characters; a longer name is cut.
constexpr int kTextSize = 300;

void CentreOnScreen(win::HWND dialog) {
    win::RECT outer;
    win::GetWindowRect(dialog, &outer);
    int16_t width = static_cast<int16_t>(outer.right - outer.left);
    int16_t height = static_cast<int16_t>(outer.bottom - outer.top);
    int16_t x = static_cast<int16_t>((win::GetSystemMetrics(win::SM_CXSCREEN) - width) / 2);
    int16_t y = static_cast<int16_t>((win::GetSystemMetrics(win::SM_CYSCREEN) - height) / 2);
    win::SetWindowPos(dialog, 0, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

// The value of the first environment string that begins with "TEMP=" (upper case only), or null.
const char* FindTempValue() {
    const char* prefix = LookupMessage(kMsgTempVariable);
    for (const char* entry = win::GetDOSEnvironment(); *entry != '\0';
         entry += win::lstrlen(entry) + 1) {
        int i = 0;
        while (i < kTempPrefixLength && entry[i] == prefix[i])
            ++i;
        if (i == kTempPrefixLength) return entry + kTempPrefixLength;
    }
    return nullptr;
}

// The builder's folder, else TEMP, else the Windows directory's TEMP folder.
void ProposeFolder() {
    if (unzipToFolder[0] != '\0') {
        win::OemToAnsi(unzipToFolder, unzipToFolder);
        return;
    }
    // A TEMP value too long for the field is passed over rather than cut to another folder.
    const char* temp = FindTempValue();
    if (temp != nullptr && win::lstrlen(temp) <= kFolderFieldLimit)
        win::lstrcpy(unzipToFolder, temp);
    // Without a Windows directory that fits, the field stays empty rather than proposing "\TEMP",
    // a folder at the root.
    // kMsgTempFolder is "\TEMP": its separator is written as the platform's.
    if (unzipToFolder[0] == '\0' &&
        win::GetWindowsDirectory(unzipToFolder, kWindowsFolderRead) != 0) {
        const char separator[] = {win::kPathSeparator, '\0'};
        win::lstrcat(unzipToFolder, separator);
        win::lstrcat(unzipToFolder, LookupMessage(kMsgTempFolder) + 1);
    }
}

void OfferCommand(win::HWND dialog) {
    if (afterUnzipCommand[0] == '\0') {
        win::ShowWindow(win::GetDlgItem(dialog, kIdRunAfter), win::SW_HIDE);
        return;
    }
    win::OemToAnsi(afterUnzipCommand, afterUnzipCommand);
    win::SendDlgItemMessage(dialog, kIdRunAfter, win::BM_SETCHECK, 1, 0);
    win::lstrcpy(runLabel, LookupMessage(kMsgRunLabel));
    if (win::lstrlen(afterUnzipCommand) > kLongCommand)
        win::SetDlgItemText(dialog, kIdLongCommand, afterUnzipCommand);
    else
        win::lstrcat(runLabel, afterUnzipCommand);
    win::SetDlgItemText(dialog, kIdRunAfter, runLabel);
}

void StartDialog(win::HWND dialog, char (&text)[kTextSize]) {
    CentreOnScreen(dialog);
    const char* name = FileNamePart(selfPath);
    win::wsprintf(text, LookupMessage(kMsgIntroduction), name);
    win::SetDlgItemText(dialog, kIdIntroduction, text);
    win::wsprintf(text, "%s - %s", kTitle, name);
    win::SetWindowText(dialog, text);
    win::SendDlgItemMessage(dialog, kIdFolder, win::EM_LIMITTEXT, kFolderFieldLimit, 0);
    ProposeFolder();
    win::SetDlgItemText(dialog, kIdFolder, unzipToFolder);
    dialogWindow = dialog;
    win::SendDlgItemMessage(dialog, kIdOverwrite, win::BM_SETCHECK, 1, 0);
    OfferCommand(dialog);
}

// After a successful run with the run-after box checked: into the folder, run, and close. The
// command is waited for once the dialog has gone (WinMain), and its status becomes the program's.
void RunAfterUnzip(win::HWND dialog) {
    if (ChangeToFolder(unzipToFolder) != 0) {
        exitStatus = kExitFailed;
        win::MessageBox(dialog, LookupMessage(kMsgErrorChangingDir), kTitle, win::MB_OK);
        return;
    }
    if (afterUnzipCommand[0] != '\0' && RunCommand(afterUnzipCommand) != 0)
        commandToWaitFor = startedProgram;
    win::EndDialog(dialog, 1);
}

// A run that the user stopped (Cancel at a question, Yes to the abort question) completed nothing;
// one that a failure ended failed.
int RunOutcome(int result) {
    if (result == kNoAbort) return kExitUnzipped;
    return result == kAbortCancelled || abortConfirmed != 0 ? kExitNoRun : kExitFailed;
}

void Unzip(win::HWND dialog, char (&text)[kTextSize]) {
    // From the first Unzip on, Enter means Close.
    win::SendMessage(dialog, win::DM_SETDEFID, kIdClose, 0);
    win::SendDlgItemMessage(dialog, kIdUnzip, win::BM_SETSTYLE, win::BS_PUSHBUTTON, 1);
    win::SendDlgItemMessage(dialog, kIdClose, win::BM_SETSTYLE, win::BS_DEFPUSHBUTTON, 1);
    win::EnableWindow(win::GetDlgItem(dialog, kIdUnzip), win::FALSE);

    overwriteFlag =
        static_cast<int16_t>(win::SendDlgItemMessage(dialog, kIdOverwrite, win::BM_GETCHECK, 0, 0));
    win::GetDlgItemText(dialog, kIdFolder, unzipToFolder, kFolderFieldLimit + 1);
    // A leading "~/" is the home directory, as in a shell. The field keeps the text as typed. A
    // folder that cannot be expanded is not taken as it stands, as a folder called "~".
    bool expanded = win::ExpandFolder(unzipToFolder, sizeof unzipToFolder);
    win::AnsiToOem(unzipToFolder, unzipToFolder);
    if (!expanded) {
        win::OemToAnsi(unzipToFolder, unzipToFolder);
        FormatWithPath(messageText, LookupMessage(kMsgCannotCreateDir), unzipToFolder);
        win::MessageBox(dialog, messageText, kTitle, win::MB_ICONHAND);
    } else if (unzipToFolder[0] == '\0') {
        win::MessageBox(dialog, LookupMessage(kMsgNoDirectory), kTitle, win::MB_ICONHAND);
    } else {
        win::SetDlgItemText(dialog, kIdStatus, "");
        filesUnzipped = 0;
        abortConfirmed = 0;
        StartProgress();
        int result = ExtractAll();
        EndProgress();
        exitStatus = RunOutcome(result);
        win::SetDlgItemText(dialog, kIdStatus, "");
        if (result != kNoAbort) {
            win::SetDlgItemText(dialog, kIdStatus, LookupMessage(kMsgUnzipAborted));
            win::EndDialog(dialog, 1);
        } else {
            win::wsprintf(text, LookupMessage(kMsgUnzipped), filesUnzipped);
            win::SetDlgItemText(dialog, kIdStatus, text);
            win::MessageBox(dialog, text, kTitle, win::MB_OK);
            if (win::SendDlgItemMessage(dialog, kIdRunAfter, win::BM_GETCHECK, 0, 0) != 0)
                RunAfterUnzip(dialog);
        }
    }
    win::EnableWindow(win::GetDlgItem(dialog, kIdUnzip), win::TRUE);
}

} // namespace

win::BOOL MainDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                         win::LPARAM /*lParam*/) {
    char text[kTextSize];
    if (message == win::WM_INITDIALOG) {
        StartDialog(dialog, text);
        return 1; // the focus goes to the first tab stop, the folder field
    }
    if (message != win::WM_COMMAND) return 0;
    switch (wParam) {
    case kIdUnzip:
        Unzip(dialog, text);
        return 0;
    case kIdClose:
        win::EndDialog(dialog, 1);
        return 1;
    case kIdHelp:
        ShowHelp();
        return 0;
    case kIdAbout:
        ShowAbout(dialog);
        return 0;
    case kIdRunArchiver:
        if (RunArchiver() != 0) win::EndDialog(dialog, 1);
        return 0;
    default:
        return 0;
    }
}

} // namespace sfx
