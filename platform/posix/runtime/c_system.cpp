// The C library's stat and clock_gettime, plainly (plain_system.h).
#include <sys/stat.h>
#include <time.h>

#include "platform/posix/runtime/plain_system.h"

extern "C" {

int stat(const char* path, struct stat* status) {
    return tarvel::plain::FileStatus(path, status);
}

int clock_gettime(clockid_t clock, struct timespec* time) {
    return tarvel::plain::ClockTime(clock, time);
}

} // extern "C"
