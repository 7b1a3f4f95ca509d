// The C library's strstr, strtol, snprintf and vsnprintf, plainly (plain_strings.h,
// plain_format.h).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/runtime/plain_format.h"
#include "platform/posix/runtime/plain_strings.h"

extern "C" {

char* strstr(const char* text, const char* part) {
    // C's signature takes const text but returns a writable pointer, hence the cast.
    return const_cast<char*>(tarvel::plain::FindText(text, part));
}

long strtol(const char* text, char** end, int base) {
    return tarvel::plain::ParseLong(text, end, base);
}

int vsnprintf(char* buffer, size_t size, const char* format, va_list arguments) {
    // The caller started this argument list and must end it, so no va_end here.
    return tarvel::plain::FormatText(buffer, size, format, arguments);
}

int snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Formats through the same function as vsnprintf; the length is held so that va_end runs
    // before the return.
    int length = tarvel::plain::FormatText(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

} // extern "C"
