// _lopen and friends over POSIX descriptors.
#include <cerrno>
#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/testing.h"

namespace win {

namespace {

// The program keeps handle 0 for "closed", so a descriptor 0 (standard input was closed) is moved.
HFILE KeepOffZero(int fd) {
    if (fd != 0) return fd < 0 ? HFILE_ERROR : fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved < 0 ? HFILE_ERROR : moved;
}

HFILE OpenPath(const char* path, int flags) {
    int fd;
    do {
        fd = open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return KeepOffZero(fd);
}

const char* programFileInstead; // a test's stand-in for the program's file

} // namespace

// Sharing modes have no POSIX counterpart; the one that matters here, denying writes to the
// running program's own file, Linux enforces by itself (ETXTBSY).
HFILE _lopen(const char* path, int /*mode*/) {
    return OpenPath(path, O_RDONLY);
}

void testing::UseProgramFile(const char* path) {
    programFileInstead = path;
}

// The kernel's own link to the program's file holds whatever its path is; without /proc, the path
// the program was started by serves (relative to the folder it was started in, which is still the
// current one at start-up).
HFILE OpenProgramFile() {
    if (programFileInstead != nullptr) return OpenPath(programFileInstead, O_RDONLY);
    HFILE file = OpenPath("/proc/self/exe", O_RDONLY);
    if (file != HFILE_ERROR) return file;
    const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    return started != nullptr ? OpenPath(started, O_RDONLY) : HFILE_ERROR;
}

// O_NOFOLLOW: an archive must not write through a link planted where one of its files goes.
// Created files get no execute permission: a local header carries none.
HFILE _lcreat(const char* path, int /*attribute*/) {
    return OpenPath(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW);
}

LONG _hread(HFILE file, void* buffer, LONG count) {
    if (count < 0) return HFILE_ERROR;
    size_t done = 0;
    while (done < static_cast<size_t>(count)) {
        ssize_t n =
            read(file, static_cast<char*>(buffer) + done, static_cast<size_t>(count) - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return HFILE_ERROR;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<LONG>(done);
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    LONG done = _hread(file, buffer, count);
    return done < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(done);
}

namespace {

void (*writeObserver)(unsigned count); // null: the seam is off

} // namespace

void testing::WatchWrites(void (*observer)(unsigned count)) {
    writeObserver = observer;
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    if (writeObserver != nullptr) writeObserver(count);
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(file, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done == 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(done);
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    off_t position = lseek(file, offset, whence);
    if (position < 0 || position > 0x7FFFFFFF) return -1;
    return static_cast<LONG>(position);
}

HFILE _lclose(HFILE file) {
    return close(file) == 0 ? 0 : HFILE_ERROR;
}

} // namespace win
