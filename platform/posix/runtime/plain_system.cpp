/*
 * Each wrapper hands its arguments to SystemCall as longs, pointers by way of Address, and passes
 * the raw result through ResultOf, which turns a failure into errno.
 */
#include "platform/posix/runtime/plain_system.h"

#include <cerrno>
#include <sys/syscall.h>

#include "platform/posix/runtime/system_call.h"

namespace tarvel::plain {

namespace {

// For example, -2 sets errno to 2 (ENOENT) and returns -1; a result of 0 or more leaves errno as
// it was.
long ResultOf(long result) {
    if (result >= 0) return result;
    errno = static_cast<int>(-result);
    return -1;
}

long Address(const void* pointer) {
    return reinterpret_cast<long>(pointer);
}

} // namespace

// The kernel fills *status directly, so struct stat must have the kernel's x86-64 layout.
int FileStatus(const char* path, struct stat* status) {
    return static_cast<int>(ResultOf(SystemCall(SYS_stat, Address(path), Address(status))));
}

int OpenFileStatus(int fd, struct stat* status) {
    return static_cast<int>(ResultOf(SystemCall(SYS_fstat, fd, Address(status))));
}

int FileStatusAt(int folder, const char* path, struct stat* status, int flags) {
    return static_cast<int>(
        ResultOf(SystemCall(SYS_newfstatat, folder, Address(path), Address(status), flags)));
}

// A null path reaches the kernel as 0, which makes it set the times of the open descriptor folder
// itself.
int SetFileTimesAt(int folder, const char* path, const struct timespec times[2], int flags) {
    return static_cast<int>(
        ResultOf(SystemCall(SYS_utimensat, folder, Address(path), Address(times), flags)));
}

long FileControl(int fd, int command, long argument) {
    return ResultOf(SystemCall(SYS_fcntl, fd, command, argument));
}

int ClockTime(clockid_t clock, struct timespec* time) {
    return static_cast<int>(ResultOf(SystemCall(SYS_clock_gettime, clock, Address(time))));
}

} // namespace tarvel::plain
