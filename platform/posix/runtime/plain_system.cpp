#include "platform/posix/runtime/plain_system.h"

#include <cerrno>
#include <sys/syscall.h>

namespace tarvel::plain {

namespace {

// A system call with two arguments on x86-64 Linux: the result, or -errno.
long SystemCall(long number, long first, long second) {
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(first), "S"(second)
                 : "rcx", "r11", "memory");
    return result;
}

int ResultOf(long result) {
    if (result >= 0) return 0;
    errno = static_cast<int>(-result);
    return -1;
}

} // namespace

int FileStatus(const char* path, struct stat* status) {
    return ResultOf(
        SystemCall(SYS_stat, reinterpret_cast<long>(path), reinterpret_cast<long>(status)));
}

int ClockTime(clockid_t clock, struct timespec* time) {
    return ResultOf(SystemCall(SYS_clock_gettime, clock, reinterpret_cast<long>(time)));
}

} // namespace tarvel::plain
