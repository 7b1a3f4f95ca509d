// The read-ahead of files open for reading: reads are served from a buffer filled 64 KiB at a
// time at the file's position, so the small reads of the archive's headers and names cost no
// system call, nor does a seek (the position is kept here; every read says where it reads).
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace win::posix {

// Starts the read-ahead of fd, at position 0. Without room for one more, fd is read directly.
void StartReadAhead(int fd);
void StopReadAhead(int fd);
// Whether fd reads through a read-ahead buffer.
bool ReadsAhead(int fd);
// As read(2) at the kept position, which moves on by the count read; -1 on failure.
ssize_t ReadAhead(int fd, void* buffer, size_t count);
// As lseek(2) with the kept position; no system call but for an offset from the end.
off_t SeekAhead(int fd, off_t offset, int whence);

} // namespace win::posix
