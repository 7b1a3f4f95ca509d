// CreateFileIn, CommitFile and DiscardFile. A file is made unnamed (O_TMPFILE) where the file
// system can and /proc can link it later, else under a temporary name of its own beside its
// target, and takes its target's name only when it is complete: an abort, a failure or a signal
// never leaves a partial file under the name (an unnamed one leaves nothing at all, even when the
// process is killed; a temporary name goes with a signal that ends the program), and the file
// that stood there stays as it was until the complete one replaces it. A replaced file is swapped
// out to the temporary name and removed with the others of its folder once the folder is done; a
// run that is killed may leave such files, or a complete new one under its temporary name, and
// the next run that writes in that folder removes them.
#include "platform/posix/output_files.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/posix/descriptors.h"
#include "platform/testing.h"

namespace win {

namespace posix {

namespace {

int createFailure; // errno of the latest failed creation, 0 after one that succeeded

constexpr size_t kGatherSize = 64 * 1024;
constexpr int kNameAttempts = 100;

struct OutputFile {
    int fd = -1;
    int folder = -1;
    bool unnamed = false;   // made with O_TMPFILE: linked to a name only at commit
    bool replacing = false; // a plain file stood at the name when this one was made
    bool failed = false;    // a write failed; the file can only be dropped
    char name[kLongestName + 1] = "";
    char temporary[32] = ""; // "" while the file has no name at all
    size_t gathered = 0;
    unsigned char bytes[kGatherSize];
};
// One file is written at a time; a second one is allowed for.
OutputFile outputs[2];

OutputFile* Find(int fd) {
    for (OutputFile& file : outputs)
        if (file.fd == fd && fd >= 0) return &file;
    return nullptr;
}

OutputFile* FreeSlot() {
    for (OutputFile& file : outputs)
        if (file.fd < 0) return &file;
    return nullptr;
}

// Writes out the gathered bytes; a short write is a failure (a full disk, a file-size limit).
bool Flush(OutputFile& file) {
    size_t done = 0;
    while (!file.failed && done < file.gathered) {
        ssize_t n =
            Retried([&] { return write(file.fd, file.bytes + done, file.gathered - done); });
        if (n <= 0)
            file.failed = true;
        else
            done += static_cast<size_t>(n);
    }
    file.gathered = 0;
    return !file.failed;
}

int OwnProcess() {
    static const int process = static_cast<int>(getpid());
    return process;
}

using TemporaryName = char[32];

// A name of this process's own beside the target; the number keeps the names of one run apart.
void FormatTemporaryName(TemporaryName& name, unsigned number) {
    wsprintf(name, ".tarvel-%d-%u.tmp", OwnProcess(), number);
}

// Reads the digits at text into number; the first character after them, or nullptr when there
// are none or too many.
const char* ReadNumber(const char* text, long& number) {
    number = 0;
    const char* start = text;
    while (*text >= '0' && *text <= '9' && text - start < 10)
        number = number * 10 + (*text++ - '0');
    return text == start || (*text >= '0' && *text <= '9') ? nullptr : text;
}

// A temporary name of a run that did not end by itself (a kill, a power failure): the name of a
// process that no longer exists. A process of that number that still runs may be another run
// writing there now, so its files are left alone, and so are this run's own.
bool IsLeftBehind(const char* name) {
    constexpr char kStart[] = ".tarvel-";
    if (strncmp(name, kStart, sizeof kStart - 1) != 0) return false;
    long process;
    long number;
    const char* at = ReadNumber(name + sizeof kStart - 1, process);
    if (at == nullptr || *at != '-') return false;
    at = ReadNumber(at + 1, number);
    if (at == nullptr || strcmp(at, ".tmp") != 0 || process == OwnProcess()) return false;
    return kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

// Removes the temporary files that runs which were killed left in folder. Looked for once in
// each folder that the run did not make itself, when its first file is made; so is whether the
// folder lies on a tmpfs, which writes nothing out at a rename and frees an older file at once:
// there a rename over it costs less than an exchange and a removal after.
int lastSwept = -1;
bool renameOver;

void SweepLeftBehind(int folder) {
    if (folder == lastSwept) return;
    lastSwept = folder;
    constexpr long kTmpfs = 0x01021994; // TMPFS_MAGIC
    struct statfs system;
    renameOver = fstatfs(folder, &system) == 0 && system.f_type == kTmpfs;
    int list = Retried([&] { return openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (list < 0) return;
    alignas(8) char entries[8192];
    for (;;) {
        long filled = syscall(SYS_getdents64, list, entries, sizeof entries);
        if (filled <= 0) break;
        // Each entry: inode (8 bytes), offset (8), its own length (2), type (1), name.
        for (long at = 0; at < filled;) {
            uint16_t length;
            memcpy(&length, entries + at + 16, sizeof length);
            const char* name = entries + at + 19;
            if (IsLeftBehind(name)) unlinkat(folder, name, 0);
            at += length;
        }
    }
    close(list);
}

// The files that an exchange put under temporary names, to be removed together once the files of
// their folder are done: removing a file whose blocks were on disk takes the file system longer
// than all the rest of a small file's commit, and fewer, later removals in a row take less than
// one in the path of each file. Until then the older file stays whole under its temporary name.
// The names are kept whole, for the signal handler below.
constexpr unsigned kMostReplaced = 128;
struct Replaced {
    int folder = -1;
    volatile unsigned count = 0;
    TemporaryName names[kMostReplaced];
} replaced;

void RemoveReplaced() {
    for (unsigned i = 0; i < replaced.count; ++i)
        unlinkat(replaced.folder, replaced.names[i], 0);
    replaced.count = 0;
}

void KeepReplaced(int folder, const TemporaryName& name) {
    if (replaced.count == kMostReplaced || (replaced.count > 0 && replaced.folder != folder))
        RemoveReplaced();
    replaced.folder = folder;
    memcpy(replaced.names[replaced.count], name, sizeof name);
    replaced.count = replaced.count + 1;
}

// A signal that would simply end the program (Ctrl+C, a kill, a hang-up) first takes away the
// temporary names of the files being written, as an abort does, and the older files that wait to
// be removed, then ends the program as the signal would have. A front end's own handler, and a
// signal that is ignored (nohup), stay.
void DropTemporaries(int signalNumber) {
    for (const OutputFile& file : outputs)
        if (file.temporary[0] != '\0') unlinkat(file.folder, file.temporary, 0);
    RemoveReplaced();
    raise(signalNumber); // the default action again, by SA_RESETHAND
}

void CatchEndingSignals() {
    static bool caught;
    if (caught) return;
    caught = true;
    constexpr int kEnding[] = {SIGHUP, SIGINT, SIGTERM};
    for (int signalNumber : kEnding) {
        struct sigaction action = {}, previous;
        action.sa_handler = DropTemporaries;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL)
            sigaction(signalNumber, &action, nullptr);
    }
}

void NextTemporaryName(OutputFile& file) {
    CatchEndingSignals();
    static unsigned lastNumber;
    FormatTemporaryName(file.temporary, ++lastNumber);
}

// Swaps the complete file at its temporary name with the older one that stood at name when the
// file was made, so that the name
// always holds one whole file; a rename over the older file would make the file system (ext4)
// write the new file's data out at once, one file at a time. Where the file system cannot
// exchange, the rename replaces the older file. False (with errno) when neither can.
bool Replace(OutputFile& file) {
#ifdef SYS_renameat2
    constexpr unsigned kExchange = 1u << 1; // RENAME_EXCHANGE
    if (file.replacing && !renameOver &&
        syscall(SYS_renameat2, file.folder, file.temporary, file.folder, file.name, kExchange) ==
            0) {
        KeepReplaced(file.folder, file.temporary);
        return true;
    }
#endif
    return renameat(file.folder, file.temporary, file.folder, file.name) == 0;
}

bool namedOnly; // a test's choice (testing::MakeNamedFiles)

// /proc links an unnamed file into place; without it O_TMPFILE is of no use. Asked once.
bool CanLinkUnnamed() {
    static int known = -1;
    if (known < 0) known = access("/proc/self/fd", X_OK) == 0 ? 1 : 0;
    return known == 1 && !namedOnly;
}

int CreateUnnamed(int folder, mode_t mode) {
#ifdef O_TMPFILE
    if (CanLinkUnnamed())
        return Retried([&] { return openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); });
#endif
    (void)folder;
    (void)mode;
    return -1;
}

int CreateNamed(OutputFile& file, mode_t mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        NextTemporaryName(file);
        int fd = Retried([&] {
            return openat(file.folder, file.temporary,
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        });
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Links the unnamed file to name in its folder. By its descriptor where the kernel lets a process
// link a file it made (Linux 6.10 on; before, only a privileged one), which costs no lookup of a
// path in /proc; else through /proc, from the first refusal on.
bool LinkAt(OutputFile& file, const char* name) {
    static bool throughProc;
    if (!throughProc) {
        if (linkat(file.fd, "", file.folder, name, AT_EMPTY_PATH) == 0) return true;
        if (errno != ENOENT) return false;
        throughProc = true;
    }
    char self[32];
    wsprintf(self, "/proc/self/fd/%d", file.fd);
    return linkat(AT_FDCWD, self, file.folder, name, AT_SYMLINK_FOLLOW) == 0;
}

// Links an unnamed file to name in its folder, or, with nullptr, to a temporary name of its own.
// False (with errno) when it cannot; EEXIST when something stands at name.
bool LinkUnnamed(OutputFile& file, const char* name) {
    if (name != nullptr) return LinkAt(file, name);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        NextTemporaryName(file);
        if (LinkAt(file, file.temporary)) return true;
        if (errno != EEXIST) break;
    }
    file.temporary[0] = '\0';
    return false;
}

// Closes and forgets the file; removes its temporary name if it has one.
void Drop(OutputFile& file) {
    close(file.fd);
    if (file.temporary[0] != '\0') unlinkat(file.folder, file.temporary, 0);
    file.fd = -1;
}

// Honours the execute bits and the withdrawal of access from group and others; the owner can
// always read and write. Never set-user-ID, set-group-ID or sticky; the umask applies at open.
mode_t ModeFor(WORD unixMode) {
    if (unixMode == 0) return 0666;
    return 0600 | (unixMode & 0177);
}

enum class Standing { kNothing, kPlainFile, kOther };

// What stands at name is looked at, never opened: a FIFO would block, a device take the data, a
// link lead elsewhere. Nothing is ever opened at the name either way, so whatever comes to stand
// there later is at most replaced, by its name, at the commit.
Standing StandingAt(int folder, const char* name) {
    struct stat standing;
    if (fstatat(folder, name, &standing, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISREG(standing.st_mode) ? Standing::kPlainFile : Standing::kOther;
    return errno == ENOENT ? Standing::kNothing : Standing::kOther;
}

} // namespace

bool IsOutputFile(int fd) {
    return Find(fd) != nullptr;
}

ssize_t GatherWrite(int fd, const void* bytes, size_t count) {
    OutputFile& file = *Find(fd);
    const auto* in = static_cast<const unsigned char*>(bytes);
    for (size_t done = 0; done < count && !file.failed;) {
        size_t piece = kGatherSize - file.gathered;
        if (piece > count - done) piece = count - done;
        memcpy(file.bytes + file.gathered, in + done, piece);
        file.gathered += piece;
        done += piece;
        if (file.gathered == kGatherSize) Flush(file);
    }
    return file.failed ? -1 : static_cast<ssize_t>(count);
}

bool WriteGathered(int fd) {
    return Flush(*Find(fd));
}

void ForgetFolder(int folder) {
    if (replaced.count > 0 && folder == replaced.folder) RemoveReplaced();
    if (folder == lastSwept) lastSwept = -1;
}

int NotedCreate(int result) {
    createFailure = result < 0 ? errno : 0;
    return result;
}

} // namespace posix

using posix::OutputFile;

void testing::MakeNamedFiles(bool named) {
    posix::namedOnly = named;
}

namespace frontend {

const char* CreateFailureReason() {
    switch (posix::createFailure) {
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOSPC:
    case EDQUOT:
        return "no space left";
    case EROFS:
        return "read-only file system";
    case ENAMETOOLONG:
        return "name too long";
    default: // too many open files has a message of its own

        return nullptr;
    }
}

} // namespace frontend

HFILE CreateFileIn(HFOLDER folder, const char* name, WORD unixMode, bool onlyFilesStand) {
    if (folder == 0 || strlen(name) > kLongestName) return HFILE_ERROR;
    posix::Standing standing =
        onlyFilesStand ? posix::Standing::kNothing : posix::StandingAt(folder, name);
    if (standing == posix::Standing::kOther) return HFILE_ERROR;
    if (!onlyFilesStand) posix::SweepLeftBehind(folder);
    OutputFile* file = posix::FreeSlot();
    if (file == nullptr) return HFILE_ERROR;
    file->replacing = standing == posix::Standing::kPlainFile;
    file->folder = folder;
    file->failed = false;
    file->gathered = 0;
    file->temporary[0] = '\0';
    strcpy(file->name, name);
    mode_t mode = posix::ModeFor(unixMode);
    int fd = posix::CreateUnnamed(folder, mode);
    file->unnamed = fd >= 0;
    if (fd < 0) fd = posix::CreateNamed(*file, mode);
    fd = posix::NotedCreate(posix::KeptOffZero(fd));
    if (fd < 0) {
        if (file->temporary[0] != '\0') unlinkat(folder, file->temporary, 0);
        return HFILE_ERROR;
    }
    file->fd = fd;
    return fd;
}

// An unnamed file that nothing stands in the way of (or that is to replace nothing) is linked
// straight to its name, which fails where something stands there, and then closed; a file system
// that fails writes late (NFS, quotas) fails them at the close, which then takes the name back.
// One that replaces a file (one that stood there when it was made, or that the link runs into) is
// linked to a temporary name, closed, and renamed over it, so that the older file stays whole
// until then.
Commit CommitFile(HFILE handle, bool replace) {
    OutputFile* file = posix::Find(handle);
    if (file == nullptr) return Commit::kWriteFailed;
    if (!posix::Flush(*file)) {
        posix::Drop(*file);
        return Commit::kWriteFailed;
    }
    if (file->unnamed && (!file->replacing || !replace)) {
        if (posix::LinkUnnamed(*file, file->name)) {
            int fd = file->fd;
            file->fd = -1;
            if (close(fd) == 0) return Commit::kDone;
            unlinkat(file->folder, file->name, 0);
            return Commit::kWriteFailed;
        }
        bool taken = errno == EEXIST;
        if (!taken || !replace) {
            posix::Drop(*file);
            return taken ? Commit::kNameTaken : Commit::kNameFailed;
        }
    }
    if (file->unnamed && !posix::LinkUnnamed(*file, nullptr)) {
        posix::Drop(*file);
        return Commit::kNameFailed;
    }
    int fd = file->fd;
    file->fd = -1;
    if (close(fd) != 0) {
        unlinkat(file->folder, file->temporary, 0);
        return Commit::kWriteFailed;
    }
    // A named file that is to replace nothing looks first; one that comes to stand there in
    // between is replaced, as any planted file is.
    if (!replace && posix::StandingAt(file->folder, file->name) != posix::Standing::kNothing) {
        unlinkat(file->folder, file->temporary, 0);
        return Commit::kNameTaken;
    }
    if (!posix::Replace(*file)) {
        unlinkat(file->folder, file->temporary, 0);
        return Commit::kNameFailed;
    }
    return Commit::kDone;
}

void DiscardFile(HFILE handle) {
    if (OutputFile* file = posix::Find(handle)) posix::Drop(*file);
}

} // namespace win
