#include "platform/posix/posix_path.h"

#include <climits>

#include "platform/paths.h"

namespace win::posix {

static_assert(kMaxPosixPath == PATH_MAX, "the platform's path limit is the system's");
static_assert(kLongestName == NAME_MAX, "the platform's name limit is the system's");

bool ToPosixPath(const char* path, char (&buffer)[kMaxPosixPath]) {
    size_t i = 0;
    for (; path[i] != '\0'; ++i) {
        // Keeps the last byte free for the terminator.
        if (i + 1 >= kMaxPosixPath) {
            buffer[0] = '\0';
            return false;
        }
        buffer[i] = path[i];
    }
    buffer[i] = '\0';
    return true;
}

} // namespace win::posix

namespace win {

unsigned MendName(char* /*name*/, unsigned length) {
    return length;
}

} // namespace win
