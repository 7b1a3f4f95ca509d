// Paths as the core hands them to the platform use '\'; the file system wants '/'.
#pragma once

#include <cstddef>

namespace win::posix {

constexpr size_t kMaxPosixPath = 1024;

// Copies path into buffer with every '\' turned into '/'. Returns false (and an empty buffer)
// when the path does not fit.
bool ToPosixPath(const char* path, char (&buffer)[kMaxPosixPath]);

} // namespace win::posix
