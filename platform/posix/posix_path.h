// Paths reach the POSIX platform in their own form: the core builds them with the platform's
// separator, and a '\' in them is an ordinary character.
#pragma once

#include <cstddef>

#include "platform/paths.h"

namespace win::posix {

// PATH_MAX: the longest path with its terminator.
constexpr size_t kMaxPosixPath = kLongestPath + 1;

// Copies path into buffer as it stands. Returns false (and an empty buffer) when it does not fit.
bool ToPosixPath(const char* path, char (&buffer)[kMaxPosixPath]);

} // namespace win::posix
