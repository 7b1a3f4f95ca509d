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

// The association (its program and arguments) and the own path in place of a placeholder, which
// is quoted when it holds a blank or a quote so that it stays one argument (a quote inside is
// doubled). Sized for the longest such line, so nothing is ever cut.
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

// The length of the association's program: up to the closing quote where it begins with one (a
// Windows path with blanks, as every archiver installs under Program Files), else up to the first
// blank.
int ProgramLength(const char* line) {
    int end = line[0] == '"' ? 1 : 0;
    while (line[end] != '\0' && line[end] != (line[0] == '"' ? '"' : ' '))
        ++end;
    return line[0] == '"' && line[end] == '"' ? end + 1 : end;
}

// The first place where arguments name the file as Windows' associations do, %1 or %L, with the
// quotes around it; its length in length, null when there is none.
const char* FilePlaceholder(const char* arguments, int* length) {
    for (const char* p = arguments; *p != '\0'; ++p) {
        if (p[0] != '%' || (p[1] != '1' && p[1] != 'L' && p[1] != 'l')) continue;
        bool quoted = p > arguments && p[-1] == '"' && p[2] == '"';
        *length = quoted ? 4 : 2;
        return quoted ? p - 1 : p;
    }
    return nullptr;
}

} // namespace

// The Part drops everything from the first blank on and hands the own path to the program alone,
// as WIN.INI's [Extensions] lines have it ("C:\ARC\ARC.EXE ^.ZIP"). An association as Windows
// keeps it quotes a program path with blanks, and names the place of the file among its arguments
// ("%1"): the program is taken whole, and such arguments stay, with the own path in that place.
int16_t RunArchiver() {
    char line[kArchiverLineSize];
    if (win::GetKeyState(win::VK_SHIFT) >= 0 &&
        win::GetProfileString(LookupMessage(kMsgExtensionsSection), "zip", "", line,
                              kAssociationRead) != 0) {
        int end = ProgramLength(line);
        int quote = line[0] == '"' ? 1 : 0;
        int closing = quote != 0 && end > 1 && line[end - 1] == '"' ? 1 : 0;
        char program[kAssociationRead];
        win::lstrcpyn(program, line + quote, end - quote - closing + 1);
        if (win::lstrcmpi(FileNamePart(program), LookupMessage(kMsgArchiverName)) != 0) {
            char arguments[kAssociationRead];
            win::lstrcpy(arguments, line + end);
            int taken = 0;
            const char* place = FilePlaceholder(arguments, &taken);
            if (place == nullptr) {
                line[end] = ' ';
                line[end + 1] = '\0';
                AppendArgument(line, selfPath);
            } else {
                line[end + (place - arguments)] = '\0';
                AppendArgument(line, selfPath);
                win::lstrcat(line, place + taken);
            }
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
// so that no file of the run's is replaced before it starts (kMsgErrorChangingDir otherwise).
int16_t ChangeToFolder(const char* folder) {
    win::Int21SelectDrive(static_cast<win::BYTE>((folder[0] & ~0x20) - 'A'));
    if (win::Int21ChangeDir(folder) != 0) return 3;
    win::HFOLDER here = win::OpenFolder(".");
    bool safe = here != 0 && win::IsFolderSafe(here);
    win::CloseFolder(here);
    return safe ? 0 : 3;
}

} // namespace sfx
