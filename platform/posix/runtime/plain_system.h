// Plain versions of two of the C library's system calls, with their contracts, for the static
// program: musl's stat goes through its general fstatat (with a fallback through /proc for
// descriptors) and its clock_gettime through a lookup in the kernel's vDSO, some 1.6 KB together,
// where one system call does what the program asks of them.
#pragma once

#include <sys/stat.h>
#include <time.h>

namespace tarvel::plain {

// stat: the status of the file at path, following links. 0, or -1 with errno set.
int FileStatus(const char* path, struct stat* status);

// clock_gettime: the time of clock. 0, or -1 with errno set.
int ClockTime(clockid_t clock, struct timespec* time);

} // namespace tarvel::plain
