// Run Tarvel, the command after unzipping, and the change to the Unzip To folder before it.
#include "archive/entry.h"
#include "platform/dos.h"
#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/startup.h"
#include "ui/abort_poll.h"
#include "ui/commands.h"

namespace sfx {

namespace {

constexpr int kAssociationRead = 261; // what GetProfileString may fill, terminator included

// The program part of the association, a blank, and the own path, which is quoted when it holds a
// blank or a quote so that it stays one argument (a quote inside is doubled). Sized for the
// longest such line, so nothing is ever cut.
constexpr int kArchiverLineSize = kAssociationRead + 1 + 2 * (kPathSize - 2) + 2;

bool NeedsQuotes(const char* path) {
    for (; *path != '\0'; ++path)
        if (*path == ' ' || *path == '\t' || *path == '"') return true;
    return false;
}

// Appends path to line as one word of a WinExec command line.
void AppendArgument(char (&line)[kArchiverLineSize], const char* path) {
    if (!NeedsQuotes(path)) {
        win::lstrcat(line, path);
        return;
    }
    int length = win::lstrlen(line);
    line[length++] = '"';
    for (; *path != '\0'; ++path) {
        if (*path == '"') line[length++] = '"';
        line[length++] = *path;
    }
    line[length++] = '"';
    line[length] = '\0';
}

} // namespace

int16_t RunArchiver() {
    char line[kArchiverLineSize];
    if (win::GetKeyState(win::VK_SHIFT) >= 0 &&
        win::GetProfileString(LookupMessage(kMsgExtensionsSection), "zip", "", line,
                              kAssociationRead) != 0) {
        // Everything from the first blank on is the association's own arguments: dropped.
        int end = 0;
        while (line[end] != '\0' && line[end] != ' ')
            ++end;
        line[end] = '\0';
        if (win::lstrcmpi(FileNamePart(line), LookupMessage(kMsgArchiverName)) != 0) {
            line[end] = ' ';
            line[end + 1] = '\0';
            AppendArgument(line, selfPath);
            return RunCommand(line);
        }
    }
    win::MessageBox(dialogWindow, LookupMessage(kMsgArchiverNotFound), kTitle, win::MB_OK);
    return 0;
}

win::HINSTANCE startedProgram;

// 300 bytes hold the text for a command line of up to 277 characters; a longer one is cut.
int16_t RunCommand(const char* commandLine) {
    win::UINT result = win::WinExec(commandLine, win::SW_SHOWNORMAL);
    if (result > 31) {
        startedProgram = result;
        return 1;
    }
    exitStatus = kExitFailed;
    char text[300];
    win::wsprintf(text, LookupMessage(kMsgErrorRunning), commandLine);
    win::MessageBox(dialogWindow, text, kTitle, win::MB_OK);
    return 0;
}

// The drive comes from the first character whether or not a colon follows; only the change of
// directory decides the result. The command runs only in a folder that nobody else can change,
// so that no file of the run's is replaced before it starts (message 4 otherwise).
int16_t ChangeToFolder(const char* folder) {
    win::Int21SelectDrive(static_cast<win::BYTE>((folder[0] & ~0x20) - 'A'));
    if (win::Int21ChangeDir(folder) != 0) return 3;
    win::HFOLDER here = win::OpenFolder(".");
    bool safe = here != 0 && win::IsFolderSafe(here);
    win::CloseFolder(here);
    return safe ? 0 : 3;
}

} // namespace sfx
