/*
 * Cuts the format at its first %s and formats the part behind it first; the path then gets the
 * room left over, and the pieces are joined in order.
 */
#include "archive/path_text.h"

#include <cstdarg>
#include <cstring>

#include "archive/buffered_io.h"
#include "platform/kernel.h"

namespace sfx {

namespace {

constexpr char kEllipsis[] = "...";
constexpr size_t kEllipsisLength = sizeof kEllipsis - 1;

// Never starts inside a UTF-8 sequence.
const char* CharacterStart(const char* p) {
    // Moves forward over continuation bytes (10xxxxxx), so the tail can only get shorter; the
    // terminator ends the loop.
    while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80)
        ++p;
    return p;
}

} // namespace

void FormatPathText(char* text, size_t size, const char* format, const char* path, ...) {
    if (size == 0) return;
    const char* conversion = strstr(format, "%s");
    if (conversion == nullptr) {
        win::lstrcpyn(text, format, size);
        return;
    }
    // The sentence behind the path, formatted first to learn how much room the path has.
    char behind[kMessageTextSize];
    va_list rest;
    va_start(rest, path);
    size_t behindLength = static_cast<size_t>(
        win::wvsprintfn(behind, size < sizeof behind ? size : sizeof behind, conversion + 2, rest));
    va_end(rest);
    auto before = static_cast<size_t>(conversion - format);
    size_t fixed = before + behindLength;
    // Compared before subtracting, since an unsigned difference below zero would wrap to a huge
    // room.
    size_t room = size - 1 > fixed ? size - 1 - fixed : 0;
    size_t length = strlen(path);
    const char* tail = nullptr;
    if (length > room) {
        // With size 20 and 9 fixed characters the room is 10, so a path of 15 keeps its last 7
        // behind the dots. A room of 3 or less shows nothing of a path that does not fit.
        tail = room > kEllipsisLength ? CharacterStart(path + length - (room - kEllipsisLength))
                                      : path + length;
    }
    win::lstrcpyn(text, format, before + 1 < size ? before + 1 : size);
    if (tail == nullptr) {
        win::lstrcatn(text, path, size);
    } else if (room > kEllipsisLength) {
        win::lstrcatn(text, kEllipsis, size);
        win::lstrcatn(text, tail, size);
    }
    win::lstrcatn(text, behind, size);
}

} // namespace sfx
