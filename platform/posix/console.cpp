// Standard output and error: descriptors 1 and 2.
#include "platform/console.h"

#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/descriptors.h"

namespace win {

namespace {

int Descriptor(DWORD stream) {
    return stream == STD_OUTPUT_HANDLE ? STDOUT_FILENO : STDERR_FILENO;
}

} // namespace

void WriteStdHandle(DWORD stream, const char* text) {
    int fd = Descriptor(stream);
    for (size_t left = strlen(text); left > 0;) {
        ssize_t written = posix::Retried([&] { return write(fd, text, left); });
        if (written <= 0) return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

int StdHandleColumns(DWORD stream) {
    int fd = Descriptor(stream);
    if (!isatty(fd)) return 0;
    struct winsize size = {};
    // A terminal that does not say how wide it is has the width terminals have always had.
    return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

} // namespace win
