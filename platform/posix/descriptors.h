// Descriptors as the platform hands them out: close-on-exec, never 0 (the program keeps handle 0
// for "closed"), and system calls taken again when a signal interrupts them.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace win::posix {

// Runs call until it is not interrupted by a signal; returns its result.
template <typename Call> auto Retried(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// fd, moved off descriptor 0 (where it lands when standard input was closed); -1 stays -1.
inline int KeptOffZero(int fd) {
    if (fd != 0) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

// A handle for a call that uses 0 for none: the descriptor, or 0 when there is none.
inline int Handle(int fd) {
    fd = KeptOffZero(fd);
    return fd < 0 ? 0 : fd;
}

} // namespace win::posix
