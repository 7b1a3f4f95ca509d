// A system call on x86-64 Linux, made directly: the result, or -errno. For the runtime's plain
// versions of C library functions, and for code that runs where errno cannot be used (a child
// that shares the parent's memory before it executes a program).
#pragma once

namespace tarvel::plain {

inline long SystemCall(long number, long a = 0, long b = 0, long c = 0, long d = 0) {
    register long fourth asm("r10") = d;
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(fourth)
                 : "rcx", "r11", "memory");
    return result;
}

} // namespace tarvel::plain
