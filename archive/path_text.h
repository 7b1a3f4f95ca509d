// Texts that name a path. The sentence always fits its buffer whole: a path too long for the room
// the rest of the sentence leaves is shown as "..." and its tail, which keeps the file name.
#pragma once

#include <cstddef>

namespace sfx {

// Formats format into text, at most size - 1 characters and a terminator. The format's first
// conversion is the %s of path; the arguments after path fill the conversions behind it.
void FormatPathText(char* text, size_t size, const char* format, const char* path, ...);

template <size_t N, typename... Rest>
void FormatWithPath(char (&text)[N], const char* format, const char* path, Rest... rest) {
    FormatPathText(text, N, format, path, rest...);
}

} // namespace sfx
