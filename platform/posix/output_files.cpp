// CreateFileIn, CommitFile and DiscardFile. A file is made unnamed (O_TMPFILE) where the file
// system can and /proc can link it later, else under a temporary name of its own beside its
// target, and takes its target's name only when it is complete: an abort, a failure or a signal
// never leaves a partial file under the name (an unnamed one leaves nothing at all, even when the
// process is killed; a temporary name goes with a signal that ends the program), and the file
// that stood there stays as it was until the complete one replaces it.
#include "platform/posix/output_files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/posix/descriptors.h"
#include "platform/testing.h"

namespace win {

namespace posix {

namespace {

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

// A signal that would simply end the program (Ctrl+C, a kill, a hang-up) first takes away the
// temporary names of the files being written, as an abort does, then ends the program as the
// signal would have. A front end's own handler, and a signal that is ignored (nohup), stay.
void DropTemporaries(int signalNumber) {
    for (const OutputFile& file : outputs)
        if (file.temporary[0] != '\0') unlinkat(file.folder, file.temporary, 0);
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

// A name of this process's own beside the target; the counter keeps the names of one run apart.
void NextTemporaryName(OutputFile& file) {
    CatchEndingSignals();
    static unsigned counter;
    static const int process = static_cast<int>(getpid());
    wsprintf(file.temporary, ".tarvel-%d-%u.tmp", process, ++counter);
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

} // namespace posix

using posix::OutputFile;

void testing::MakeNamedFiles(bool named) {
    posix::namedOnly = named;
}

HFILE CreateFileIn(HFOLDER folder, const char* name, WORD unixMode, bool onlyFilesStand) {
    if (folder == 0 || strlen(name) > kLongestName) return HFILE_ERROR;
    posix::Standing standing =
        onlyFilesStand ? posix::Standing::kNothing : posix::StandingAt(folder, name);
    if (standing == posix::Standing::kOther) return HFILE_ERROR;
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
    fd = posix::KeptOffZero(fd);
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
    if (renameat(file->folder, file->temporary, file->folder, file->name) != 0) {
        unlinkat(file->folder, file->temporary, 0);
        return Commit::kNameFailed;
    }
    return Commit::kDone;
}

void DiscardFile(HFILE handle) {
    if (OutputFile* file = posix::Find(handle)) posix::Drop(*file);
}

} // namespace win
