/*
 * Opens one regular file, takes its size and identity once from fstat, and reads from it at given
 * offsets with pread. ReadAt rests on ReadSomeAt and turns a short count into an error, while
 * ReadSomeAt leaves the count to its caller. pread leaves the descriptor's position alone, so
 * reads can come in any order.
 */
#include "tools/sfxmake/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/sfxmake/build_error.h"

namespace sfxmake {

// Reads errno, so it must run before a later call can change it.
std::string SystemError() {
    return std::strerror(errno);
}

InputFile::InputFile(const std::string& path) : path_(path) {
    // Not blocking: opening a FIFO would wait for a writer for ever. Only regular files are read.
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw BuildError(path, "cannot open: " + SystemError());
    struct stat info;
    if (fstat(fd_, &info) != 0) {
        // The text is taken before close, which may set errno; close is called by hand because a
        // throwing constructor runs no destructor.
        std::string why = SystemError();
        close(fd_);
        throw BuildError(path, "cannot read: " + why);
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd_);
        throw BuildError(path, S_ISDIR(info.st_mode) ? "is a folder, not a file"
                                                     : "is not a regular file");
    }
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    size_ = static_cast<uint64_t>(info.st_size);
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

InputFile::~InputFile() {
    if (fd_ >= 0) close(fd_);
}

size_t InputFile::ReadSomeAt(uint64_t offset, void* buffer, size_t count) const {
    size_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t got = pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw BuildError(path_, "read error: " + SystemError());
        }
        // End of file: the count so far is returned, and 0 when offset is at or behind the end.
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void InputFile::ReadAt(uint64_t offset, void* buffer, size_t count) const {
    if (ReadSomeAt(offset, buffer, count) != count)
        throw BuildError(path_, "the file ends at " + std::to_string(size_) +
                                    " bytes, inside a record at " + std::to_string(offset));
}

} // namespace sfxmake
