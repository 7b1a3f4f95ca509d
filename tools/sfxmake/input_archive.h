// Reads a ZIP archive made by any tool and takes it apart into entries in the walk's form: the
// CRC and sizes from the central directory, no descriptors, no ZIP64 records, each entry's
// compressed data located in the input to be copied unchanged. Everything the extractor could not
// handle is refused here, before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sfxmake/archive_entry.h"
#include "tools/sfxmake/input_file.h"

namespace sfxmake {

struct InputEntry {
    ArchiveEntry entry;
    uint64_t dataOffset = 0; // where the compressed data lies in the input
};

struct InputArchive {
    std::vector<InputEntry> entries; // in central directory order
    std::string comment;
    uint64_t dataBytes = 0; // compressed data in all, for progress
};

// Throws a BuildError naming the archive (and the entry) when it is no ZIP archive, spans disks,
// needs ZIP64, or holds an entry that cannot be extracted.
InputArchive ReadInputArchive(const InputFile& file);

// The name of a compression method for messages ("bzip2"), or empty when it has none.
std::string MethodName(uint16_t method);

} // namespace sfxmake
