// Reads a ZIP archive made by any tool and takes it apart into entries in the walk's form: the
// CRC and sizes from the central directory, no descriptors, ZIP64 records only where a value needs
// them (archive_writer.h), each entry's compressed data located in the input to be copied
// unchanged, and each file's Unix mode, where the archive records one in its central directory,
// in the local ASi Unix field (unix_mode.h).
// Whatever the program's front-to-back walk would read otherwise than the central directory says,
// and every entry it could not extract, is refused here, before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sfxmake/archive_entry.h"
#include "tools/sfxmake/entry_data.h"
#include "tools/sfxmake/entry_data_check.h"
#include "tools/sfxmake/input_file.h"

namespace sfxmake {

struct InputEntry {
    ArchiveEntry entry;        // as the output carries it: a folder entry without data
    EntryData source;          // the entry's data as the input holds it
    uint64_t localOffset = 0;  // of its local header in the input
    uint64_t end = 0;          // behind its data and data descriptor
    bool symbolicLink = false; // by the Unix mode the archive records
};

struct InputArchive {
    std::vector<InputEntry> entries; // in central directory order
    std::string comment;
    uint64_t dataBytes = 0; // compressed data in all, for progress
};

// Throws a BuildError naming the archive (and the entry) when it is no ZIP archive, spans disks,
// holds no entry or more than the program counts, holds an entry that cannot be extracted, or holds
// records that the walk would read otherwise than the central directory: a local header that
// disagrees with its central one, entries that overlap, names the program cannot make side by side.
InputArchive ReadInputArchive(const InputFile& file);

// Decodes every entry's data and throws a BuildError for the first that does not decode to
// exactly what the central directory says (CRC-32 and size, with no bytes behind the end of its
// DEFLATE stream), or a folder entry whose data is more than an empty stream.
// Entries are decoded on options.threads threads; those up to options.wholeFileLimit bytes whole.
void CheckInputData(const InputFile& file, const InputArchive& archive,
                    const CompressionOptions& options, Progress* progress);

// The name of a compression method for messages ("bzip2"), or empty when it has none.
std::string MethodName(uint16_t method);

} // namespace sfxmake
