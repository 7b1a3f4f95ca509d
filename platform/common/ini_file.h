// Reading INI files, as WIN.INI and the desktop's association files are written.
#pragma once

#include <cstddef>

namespace win::common {

// The lines of a file, each platform reading them its own way (on POSIX without stdio).
class LineSource {
  public:
    // The next line as fgets gives it: at most bound - 1 bytes, ending with its line feed when it
    // fits, then a terminating zero. False at the end of the file.
    virtual bool NextLine(char* line, size_t bound) = 0;

  protected:
    ~LineSource() = default;
};

// Finds key in section of an INI-style file (both without regard to case) and copies its value,
// blanks trimmed, into value (at most bound - 1 characters). Lines beginning with ';' are
// comments. Returns whether it was found.
bool FindIniValue(LineSource& lines, const char* section, const char* key, char* value,
                  size_t bound);

} // namespace win::common
