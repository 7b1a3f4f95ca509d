// WinExec over posix_spawn. No shell ever reads the command line: it is split into words here,
// so that no text in a builder's command or an association can reach a shell's expansions.
//
// Words are separated by blanks (spaces and tabs). A double quote starts or ends a quoted run in
// which blanks belong to the word; inside a quoted run a doubled quote ("") stands for one quote
// character. Quotes themselves are not part of a word.
//
// The program is the first word. A word with a '/' is a path; a bare name is looked up in the
// absolute folders of PATH only, never in the current folder, so that a file planted next to a
// self-extracting file cannot run in place of the program meant.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/posix/posix_path.h"
#include "platform/posix/user/window_system.h"

extern char** environ;

namespace win {

namespace {

// WinExec's error codes.
constexpr UINT kOutOfMemory = 0;
constexpr UINT kFileNotFound = 2;
constexpr UINT kPathNotFound = 3;
constexpr UINT kAccessDenied = 5;
constexpr UINT kInvalidProgram = 11;
// What WaitForProgram gives when there is no status to pass on: the code of a failure.
constexpr int kNotStarted = 2;
// A started program's instance is kFirstInstance plus its place among the latest few started,
// which are remembered until they are waited for.
constexpr UINT kFirstInstance = 32;
constexpr UINT kRemembered = 8;
pid_t startedPrograms[kRemembered];
UINT startCount;

constexpr size_t kMaxLine = 2048;
constexpr size_t kMaxWords = 64;

struct Words {
    char text[kMaxLine]; // the words, each ended by a zero byte
    char* word[kMaxWords + 1];
    size_t count = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Splits line into words. Returns false when the line does not fit.
bool SplitWords(const char* line, Words& out) {
    size_t length = 0;
    while (true) {
        while (IsBlank(*line))
            ++line;
        if (*line == '\0') break;
        if (out.count == kMaxWords) return false;
        out.word[out.count++] = out.text + length;
        bool quoted = false;
        for (; *line != '\0' && (quoted || !IsBlank(*line)); ++line) {
            char c = *line;
            if (c == '"') {
                if (quoted && line[1] == '"') {
                    ++line; // "" inside a quoted run: one quote character
                } else {
                    quoted = !quoted;
                    continue;
                }
            }
            if (length + 1 >= kMaxLine) return false;
            out.text[length++] = c;
        }
        if (length + 1 >= kMaxLine) return false;
        out.text[length++] = '\0';
    }
    out.word[out.count] = nullptr;
    return true;
}

UINT SpawnError(int error) {
    if (error == ENOENT) return kFileNotFound;
    if (error == ENOTDIR) return kPathNotFound;
    if (error == ENOEXEC) return kInvalidProgram;
    return kAccessDenied;
}

// Finds a bare name in PATH's absolute folders. Returns 0 with the path in found, or an error.
UINT SearchPath(const char* name, char (&found)[posix::kMaxPosixPath]) {
    const char* path = getenv("PATH");
    if (path == nullptr) path = "/usr/local/bin:/usr/bin:/bin";
    size_t nameLength = strlen(name);
    UINT error = kFileNotFound;
    while (*path != '\0') {
        const char* end = strchr(path, ':');
        size_t folderLength = end != nullptr ? static_cast<size_t>(end - path) : strlen(path);
        // Empty and relative entries would mean the current folder: never searched.
        if (folderLength > 0 && path[0] == '/' && folderLength + 1 + nameLength < sizeof found) {
            memcpy(found, path, folderLength);
            found[folderLength] = '/';
            memcpy(found + folderLength + 1, name, nameLength + 1);
            // The first file that may be executed; spawning it tells whether it can be.
            struct stat info;
            if (stat(found, &info) == 0) {
                if (S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0) return 0;
                error = kAccessDenied;
            }
        }
        path += folderLength;
        if (*path == ':') ++path;
    }
    found[0] = '\0';
    return error;
}

UINT Start(Words& words) {
    if (words.count == 0) return kFileNotFound;
    char program[posix::kMaxPosixPath];
    if (strchr(words.word[0], '/') != nullptr) {
        if (!posix::ToPosixPath(words.word[0], program)) return kPathNotFound;
    } else if (UINT error = SearchPath(words.word[0], program); error != 0) {
        return error;
    }

    // Handlers that the program set up (the front end's, the file-size limit's) do not survive the
    // exec: the program started finds every signal at its default.
    pid_t child;
    int error = posix_spawn(&child, program, nullptr, nullptr, words.word, environ);
    if (error != 0) return SpawnError(error);
    UINT place = startCount++ % kRemembered;
    startedPrograms[place] = child;
    return static_cast<UINT>(kFirstInstance + place);
}

// The exit status as a shell reports it.
int ExitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : kNotStarted;
}

} // namespace

// The front end hears of every start, so that a terminal can hand the screen over and a script
// can record the command and its result.
UINT WinExec(const char* commandLine, UINT /*show*/) {
    user::BeforeExec(commandLine);
    Words words;
    UINT result = SplitWords(commandLine, words) ? Start(words) : kOutOfMemory;
    user::AfterExec(commandLine, result);
    return result;
}

// As system() does while its command runs: Ctrl+C and Ctrl+\ reach the started program, which is
// in the same process group, and end it if it wants; the status then says so.
int WaitForProgram(HINSTANCE instance) {
    UINT place = instance - kFirstInstance;
    if (instance < kFirstInstance || place >= kRemembered || startedPrograms[place] == 0)
        return kNotStarted;
    pid_t child = startedPrograms[place];
    startedPrograms[place] = 0;
    struct sigaction ignore = {}, interrupt, quit;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &interrupt);
    sigaction(SIGQUIT, &ignore, &quit);
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGQUIT, &quit, nullptr);
    return ended == child ? ExitStatus(status) : kNotStarted;
}

} // namespace win
