// The C library's stat, fstat, fstatat, futimens, utimensat, fcntl and clock_gettime, plainly
// (plain_system.h).
#include <cstdarg>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include "platform/posix/runtime/plain_system.h"

extern "C" {

int stat(const char* path, struct stat* status) {
    return tarvel::plain::FileStatus(path, status);
}

int fstat(int fd, struct stat* status) {
    return tarvel::plain::OpenFileStatus(fd, status);
}

int fstatat(int folder, const char* path, struct stat* status, int flags) {
    return tarvel::plain::FileStatusAt(folder, path, status, flags);
}

int futimens(int fd, const struct timespec times[2]) {
    return tarvel::plain::SetFileTimesAt(fd, nullptr, times, 0);
}

int utimensat(int folder, const char* path, const struct timespec times[2], int flags) {
    return tarvel::plain::SetFileTimesAt(folder, path, times, flags);
}

// Every command the program gives takes one integer argument or none.
int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    long argument = va_arg(arguments, long);
    va_end(arguments);
    return static_cast<int>(tarvel::plain::FileControl(fd, command, argument));
}

int clock_gettime(clockid_t clock, struct timespec* time) {
    return tarvel::plain::ClockTime(clock, time);
}

} // extern "C"
