#include "platform/posix/read_ahead.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/descriptors.h"

namespace win::posix {

namespace {

constexpr size_t kReadAheadSize = 64 * 1024;

// The program reads one file at a time (its own); a second reader is served as well.
struct ReadAheadFile {
    int fd = -1;
    off_t position = 0;    // where the next read starts
    off_t bufferStart = 0; // the file offset of bytes[0]
    size_t buffered = 0;   // bytes of the file held from bufferStart on
    unsigned char bytes[kReadAheadSize];
};
ReadAheadFile files[2];

ReadAheadFile* Find(int fd) {
    for (ReadAheadFile& file : files)
        if (file.fd == fd && fd >= 0) return &file;
    return nullptr;
}

ssize_t ReadAt(int fd, void* buffer, size_t count, off_t at) {
    return Retried([&] { return pread(fd, buffer, count, at); });
}

} // namespace

void StartReadAhead(int fd) {
    for (ReadAheadFile& file : files) {
        if (file.fd >= 0) continue;
        file.fd = fd;
        file.position = file.bufferStart = 0;
        file.buffered = 0;
        return;
    }
}

void StopReadAhead(int fd) {
    if (ReadAheadFile* file = Find(fd)) file->fd = -1;
}

bool ReadsAhead(int fd) {
    return Find(fd) != nullptr;
}

// Reads as many bytes as the file holds up to count, as _hread expects: fewer only at its end.
ssize_t ReadAhead(int fd, void* buffer, size_t count) {
    ReadAheadFile& file = *Find(fd);
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        off_t inBuffer = file.position - file.bufferStart;
        if (inBuffer >= 0 && static_cast<size_t>(inBuffer) < file.buffered) {
            size_t piece = file.buffered - static_cast<size_t>(inBuffer);
            if (piece > count - done) piece = count - done;
            memcpy(out + done, file.bytes + inBuffer, piece);
            done += piece;
            file.position += static_cast<off_t>(piece);
            continue;
        }
        // A read as large as the buffer goes straight to the caller's memory.
        bool direct = count - done >= kReadAheadSize;
        ssize_t n = direct ? ReadAt(fd, out + done, count - done, file.position)
                           : ReadAt(fd, file.bytes, kReadAheadSize, file.position);
        if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        if (n == 0) break;
        if (direct) {
            done += static_cast<size_t>(n);
            file.position += n;
        } else {
            file.bufferStart = file.position;
            file.buffered = static_cast<size_t>(n);
        }
    }
    return static_cast<ssize_t>(done);
}

off_t SeekAhead(int fd, off_t offset, int whence) {
    ReadAheadFile& file = *Find(fd);
    off_t base = file.position;
    if (whence == SEEK_SET) base = 0;
    if (whence == SEEK_END) {
        struct stat info;
        if (fstat(fd, &info) != 0) return -1;
        base = info.st_size;
    }
    if ((offset < 0 && base + offset < 0)) {
        errno = EINVAL;
        return -1;
    }
    file.position = base + offset;
    return file.position;
}

} // namespace win::posix
