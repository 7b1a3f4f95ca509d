// Finds an input archive's central directory from its end record (and its ZIP64 end record where
// there is one), as every ZIP reader does: the last end record that fits, at most 64 KiB of
// padding behind it.
#pragma once

#include <cstdint>
#include <string>

#include "tools/sfxmake/input_file.h"

namespace sfxmake {

struct Directory {
    uint64_t endOffset = 0;  // of the end record
    uint64_t centralEnd = 0; // where the central directory must end: the end record or ZIP64 record
    uint64_t centralOffset = 0; // as recorded: from the archive's own start
    uint64_t centralSize = 0;
    uint64_t entries = 0;
    std::string comment;
};

// Throws a BuildError when the file is no ZIP archive, spans disks, or its end record does not
// describe a central directory in front of it (saying which of its values is wrong).
Directory FindDirectory(const InputFile& file);

} // namespace sfxmake
