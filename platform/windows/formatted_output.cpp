// Formatted output by the system's C library (msvcrt.dll). MinGW's C++ headers route printf and
// its kin to MinGW's own implementation, which would add some 20 KB of floating-point formatting
// to the program; it only ever formats integers and strings (the script interface's transcript).
#include <cstdarg>
#include <cstdio>

extern "C" int __mingw_vfprintf(FILE* file, const char* format, va_list arguments) {
    return __ms_vfprintf(file, format, arguments);
}

// snprintf as C99 has it: the text is always terminated, the result is the full length.
extern "C" int __mingw_vsnprintf(char* buffer, size_t size, const char* format, va_list arguments) {
    va_list measured;
    va_copy(measured, arguments);
    int length = _vscprintf(format, measured);
    va_end(measured);
    if (size == 0 || length < 0) return length;
    _vsnprintf(buffer, size - 1, format, arguments);
    buffer[static_cast<size_t>(length) < size - 1 ? static_cast<size_t>(length) : size - 1] = '\0';
    return length;
}
