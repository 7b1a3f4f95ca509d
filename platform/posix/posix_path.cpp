#include "platform/posix/posix_path.h"

namespace win::posix {

bool ToPosixPath(const char* path, char (&buffer)[kMaxPosixPath]) {
    size_t i = 0;
    for (; path[i] != '\0'; ++i) {
        if (i + 1 >= kMaxPosixPath) {
            buffer[0] = '\0';
            return false;
        }
        buffer[i] = path[i] == '\\' ? '/' : path[i];
    }
    buffer[i] = '\0';
    return true;
}

} // namespace win::posix
