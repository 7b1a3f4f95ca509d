// Reading INI files, as WIN.INI and the desktop's association files are written.
#pragma once

#include <cstddef>
#include <cstdio>

namespace win::common {

// Finds key in section of an INI-style file (both without regard to case) and copies its value,
// blanks trimmed, into value (at most bound - 1 characters). Lines beginning with ';' are
// comments. Returns whether it was found.
bool FindIniValue(FILE* file, const char* section, const char* key, char* value, size_t bound);

} // namespace win::common
