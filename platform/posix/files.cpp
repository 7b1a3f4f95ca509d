// _lopen and friends over POSIX descriptors. Files open for reading are read ahead
// (read_ahead.cpp); files made by CreateFileIn gather their writes (output_files.cpp).
#include <cerrno>
#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/output_files.h"
#include "platform/posix/program_file.h"
#include "platform/posix/read_ahead.h"
#include "platform/testing.h"

namespace win {

namespace {

HFILE OpenPath(const char* path, int flags) {
    int fd =
        posix::KeptOffZero(posix::Retried([&] { return open(path, flags | O_CLOEXEC, 0666); }));
    return fd < 0 ? HFILE_ERROR : fd;
}

HFILE OpenForReading(const char* path) {
    HFILE file = OpenPath(path, O_RDONLY);
    if (file != HFILE_ERROR) posix::StartReadAhead(file);
    return file;
}

const char* programFileInstead;        // a test's stand-in for the program's file
void (*writeObserver)(unsigned count); // null: the seam is off

} // namespace

void testing::UseProgramFile(const char* path) {
    programFileInstead = path;
}

void testing::WatchWrites(void (*observer)(unsigned count)) {
    writeObserver = observer;
}

// Sharing modes have no POSIX counterpart; the one that matters here, denying writes to the
// running program's own file, Linux enforces by itself (ETXTBSY).
HFILE _lopen(const char* path, int /*mode*/) {
    return OpenForReading(path);
}

// The kernel's own link to the program's file holds whatever its path is; without /proc, the path
// the program was started by serves (relative to the folder it was started in, which is still the
// current one at start-up). The file opened is the program's own module from then on.
HFILE OpenProgramFile() {
    const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    HFILE file =
        OpenForReading(programFileInstead != nullptr ? programFileInstead : "/proc/self/exe");
    if (file == HFILE_ERROR && programFileInstead == nullptr && started != nullptr)
        file = OpenForReading(started);
    if (file != HFILE_ERROR) posix::NoteProgramFile(file);
    return file;
}

// O_NOFOLLOW: no link at the last component is written through. The program itself makes its
// files with CreateFileIn, which refuses links on the whole way.
HFILE _lcreat(const char* path, int /*attribute*/) {
    return OpenPath(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW);
}

LONG _hread(HFILE file, void* buffer, LONG count) {
    if (count < 0) return HFILE_ERROR;
    if (posix::IsOutputFile(file) && !posix::WriteGathered(file)) return HFILE_ERROR;
    if (posix::ReadsAhead(file)) {
        ssize_t n = posix::ReadAhead(file, buffer, static_cast<size_t>(count));
        return n < 0 ? HFILE_ERROR : static_cast<LONG>(n);
    }
    size_t done = 0;
    while (done < static_cast<size_t>(count)) {
        ssize_t n = posix::Retried([&] {
            return read(file, static_cast<char*>(buffer) + done, static_cast<size_t>(count) - done);
        });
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

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    if (writeObserver != nullptr) writeObserver(count);
    if (posix::IsOutputFile(file)) {
        ssize_t n = posix::GatherWrite(file, buffer, count);
        return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
    }
    size_t done = 0;
    while (done < count) {
        ssize_t n = posix::Retried(
            [&] { return write(file, static_cast<const char*>(buffer) + done, count - done); });
        if (n <= 0) return done == 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(done);
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    int64_t position = _llseeki64(file, offset, origin);
    return position > 0x7FFFFFFF ? -1 : static_cast<LONG>(position);
}

int64_t _llseeki64(HFILE file, int64_t offset, int origin) {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    if (posix::IsOutputFile(file) && !posix::WriteGathered(file)) return -1;
    off_t position = posix::ReadsAhead(file) ? posix::SeekAhead(file, offset, whence)
                                             : lseek(file, offset, whence);
    return position < 0 ? -1 : position;
}

// A file made by CreateFileIn that is closed here is dropped, never named: only CommitFile names
// it.
HFILE _lclose(HFILE file) {
    if (posix::IsOutputFile(file)) {
        DiscardFile(file);
        return 0;
    }
    posix::StopReadAhead(file);
    return close(file) == 0 ? 0 : HFILE_ERROR;
}

} // namespace win
