/*
 * Reads the file in blocks into buffer_ and copies out bytes up to a line feed; what lies between
 * start_ and end_ waits for the next NextLine call.
 */
#include "platform/posix/text_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace win::posix {

TextFile::TextFile(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {}

TextFile::~TextFile() {
    if (fd_ >= 0) close(fd_);
}

bool TextFile::NextLine(char* line, size_t bound) {
    if (fd_ < 0 || bound == 0) return false;
    size_t length = 0;
    // With bound 4, "abcdef" and a line feed come out as "abc", "def" and the line feed alone.
    while (length + 1 < bound) {
        if (start_ == end_) {
            ssize_t got = read(fd_, buffer_, sizeof buffer_);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            start_ = 0;
            end_ = static_cast<size_t>(got);
        }
        char c = buffer_[start_++];
        line[length++] = c;
        if (c == '\n') break;
    }
    line[length] = '\0';
    return length > 0;
}

} // namespace win::posix
