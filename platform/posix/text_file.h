// A small text file read line by line with plain reads, for the platform's own files (WIN.INI,
// the desktop's MIME lists, /proc/self/maps, the password file): the program carries none of the
// C library's stdio.
#pragma once

#include <cstddef>

#include "platform/common/ini_file.h"

namespace win::posix {

class TextFile final : public common::LineSource {
  public:
    // Opens path for reading, close-on-exec; IsOpen tells whether that worked.
    explicit TextFile(const char* path);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The next line as fgets gives it: at most bound - 1 bytes, ending with its line feed when it
    // fits, then a terminating zero. False at the end of the file, or when it cannot be read.
    bool NextLine(char* line, size_t bound) override;

  private:
    int fd_;
    char buffer_[1024];
    size_t start_ = 0, end_ = 0;
};

} // namespace win::posix
