// Formatted output by the system's C library (msvcrt.dll). MinGW's C++ headers route printf and
// its kin to MinGW's own implementation, which would add some 20 KB of floating-point formatting
// to the program; it only ever formats integers and strings (the script interface's transcript).
#include <cstdarg>
#include <cstdio>

extern "C" int __mingw_vfprintf(FILE* file, const char* format, va_list arguments) {
    return __ms_vfprintf(file, format, arguments);
}
