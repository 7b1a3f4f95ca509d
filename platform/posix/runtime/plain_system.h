// Plain versions of some of the C library's system calls, with their contracts, for the static
// program: musl's go through general code the program does not need (stat and fstat through
// fstatat with a fallback through /proc, futimens and utimensat through a fallback for old kernels,
// fcntl's translations, clock_gettime through a lookup in the kernel's vDSO), some 3 KB together,
// where one system call does what the program asks of each.
#pragma once

#include <sys/stat.h>
#include <time.h>

namespace tarvel::plain {

// Each returns 0 (fcntl: its result), or -1 with errno set.
int FileStatus(const char* path, struct stat* status);                          // stat
int OpenFileStatus(int fd, struct stat* status);                                // fstat
int FileStatusAt(int folder, const char* path, struct stat* status, int flags); // fstatat
long FileControl(int fd, int command, long argument);                           // fcntl
int ClockTime(clockid_t clock, struct timespec* time);                          // clock_gettime
// utimensat, and futimens with a path of nullptr.
int SetFileTimesAt(int folder, const char* path, const struct timespec times[2], int flags);

} // namespace tarvel::plain
