// The program and the shared libraries mapped into it stand for the loaded modules.
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "platform/posix/posix_path.h"
#include "platform/posix/program_file.h"
#include "platform/posix/text_file.h"

namespace win {

namespace {

// Visits the program's path (module 1), then each distinct file mapped into the process
// (modules 2, 3, ...), each with its module, until visit returns true. Returns the module that
// stopped the walk, or 0.
template <typename Visit> HMODULE ForEachModule(Visit visit) {
    char path[posix::kMaxPosixPath] = "";
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        if (visit(path, kProgramInstance)) return kProgramInstance;
    }
    posix::TextFile maps("/proc/self/maps");
    if (!maps.IsOpen()) return 0;
    char line[posix::kMaxPosixPath + 128];
    char previous[posix::kMaxPosixPath] = "";
    HMODULE module = kProgramInstance;
    HMODULE found = 0;
    while (found == 0 && maps.NextLine(line, sizeof line)) {
        char* file = strchr(line, '/');
        if (file == nullptr) continue;
        file[strcspn(file, "\n")] = '\0';
        if (strcmp(file, previous) == 0 || strcmp(file, path) == 0) continue;
        lstrcpyn(previous, file, sizeof previous);
        ++module;
        if (visit(file, module)) found = module;
    }
    return found;
}

// The program's own file as the descriptor of the self-check holds it: the module that matters
// most, known also where /proc cannot say.
struct stat programFile;
bool programFileKnown;

// The files of the loaded modules as GetModuleHandle last read them. The program loads no module
// while it unzips, so the lookups of a run's entries, one each, compare with these instead of
// reading the process's mappings again.
struct ModuleFile {
    dev_t device;
    ino_t inode; // 0 when the module's file could not be looked at
    HMODULE module;
};
constexpr int kKeptModules = 16;
ModuleFile moduleFiles[kKeptModules];
int keptModules = -1; // -1 until read; kKeptModules when there may be more, read at every lookup

// Keeps the modules' files as far as they fit; of the modules beyond, returns the one whose file
// wanted is, or 0.
HMODULE ReadModuleFiles(const struct stat& wanted) {
    int count = 0;
    if (programFileKnown)
        moduleFiles[count++] = {programFile.st_dev, programFile.st_ino, kProgramInstance};
    HMODULE beyond = ForEachModule([&](const char* path, HMODULE module) {
        struct stat mapped;
        if (stat(path, &mapped) != 0) mapped.st_ino = 0;
        if (count < kKeptModules) {
            moduleFiles[count++] = {mapped.st_dev, mapped.st_ino, module};
            return false;
        }
        return mapped.st_ino == wanted.st_ino && mapped.st_dev == wanted.st_dev;
    });
    keptModules = count;
    return beyond;
}

HMODULE ModuleOfFile(const struct stat& wanted, bool readAgain) {
    HMODULE beyond = 0;
    if (readAgain || keptModules < 0 || keptModules == kKeptModules)
        beyond = ReadModuleFiles(wanted);
    for (int i = 0; i < keptModules; ++i) {
        const ModuleFile& kept = moduleFiles[i];
        if (kept.inode == wanted.st_ino && kept.device == wanted.st_dev) return kept.module;
    }
    return beyond;
}

} // namespace

void posix::NoteProgramFile(int fd) {
    programFileKnown = fstat(fd, &programFile) == 0;
}

// Without /proc the program's path is the one it was started by, as it was given (relative to
// the folder it was started in, which stays the current one until a command runs).
int GetModuleFileName(HMODULE module, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = '\0';
    ForEachModule([&](const char* path, HMODULE current) {
        if (current != module) return false;
        lstrcpyn(buffer, path, static_cast<size_t>(size));
        return true;
    });
    const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (buffer[0] == '\0' && module == kProgramInstance && started != nullptr)
        lstrcpyn(buffer, started, static_cast<size_t>(size));
    AnsiToOem(buffer, buffer);
    return lstrlen(buffer);
}

// A module is the same file, so a path through another link or a relative path finds it too.
// The modules are read anew.
HMODULE GetModuleHandle(const char* name) {
    struct stat wanted;
    return stat(name, &wanted) == 0 ? ModuleOfFile(wanted, true) : 0;
}

// Looked up inside the folder, so no path is walked; a link at name is followed, as by a path.
// The modules are those GetModuleHandle read last.
HMODULE GetModuleHandleIn(HFOLDER folder, const char* name) {
    struct stat wanted;
    return fstatat(folder, name, &wanted, 0) == 0 ? ModuleOfFile(wanted, false) : 0;
}

// Windows 95 reports itself as 3.95, so the in-use test runs.
DWORD GetVersion() {
    return 0x5F03;
}

namespace {

// Caught rather than ignored: a caught signal goes back to its default in a program that is
// started, an ignored one would stay ignored there.
void FileSizeLimitReached(int) {}

} // namespace

// POSIX shows no critical-error boxes. Its nearest counterpart is SIGXFSZ, which would end the
// program at a file-size limit (ulimit -f): caught and let go while critical errors are failed
// calls, so that the write fails and the program says so.
UINT SetErrorMode(UINT mode) {
    static UINT current;
    UINT previous = current;
    current = mode;
    struct sigaction action = {};
    action.sa_handler = (mode & SEM_FAILCRITICALERRORS) != 0 ? FileSizeLimitReached : SIG_DFL;
    sigaction(SIGXFSZ, &action, nullptr);
    return previous;
}

} // namespace win
