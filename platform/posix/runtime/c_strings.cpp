// The C library's strstr and strtol, plainly (plain_strings.h).
#include <cstdlib>
#include <cstring>

#include "platform/posix/runtime/plain_strings.h"

extern "C" {

char* strstr(const char* text, const char* part) {
    // C's signature takes const text but returns a writable pointer, hence the cast.
    return const_cast<char*>(tarvel::plain::FindText(text, part));
}

long strtol(const char* text, char** end, int base) {
    return tarvel::plain::ParseLong(text, end, base);
}

} // extern "C"
