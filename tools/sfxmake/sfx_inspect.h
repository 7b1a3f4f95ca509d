// Reads a self-extracting file back as the program would: its record, its configuration block and
// its archive walked in file order. Listing (sfx_listing.h) and testing (sfx_test.h) work from
// what this finds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/config_block.h"
#include "tools/sfxmake/archive_entry.h"
#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/sfx_record.h"

namespace sfxmake {

struct WalkedEntry {
    uint64_t offset = 0; // of its local header
    uint64_t dataOffset = 0;
    bool descriptor = false;
    ArchiveEntry entry;
};

struct CentralRecord {
    std::string name;
    uint32_t localOffset = 0;
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
};

struct Inspection {
    uint64_t fileSize = 0;
    size_t recordOffset = 0;
    RecordFields record;
    std::vector<uint8_t> configBlock;             // packed, as stored
    std::optional<tarvel::ConfigSettings> config; // when the block reads back whole
    std::string configProblem;
    std::vector<WalkedEntry> entries;
    std::vector<CentralRecord> central;
    uint64_t endOffset = 0; // of the end record the walk reached; 0 when it did not
    uint16_t endEntries = 0;
    uint32_t endCentralSize = 0;
    uint32_t endCentralOffset = 0;
    uint64_t endOfArchive = 0; // behind the end record's comment
    std::string walkProblem;   // why the walk stopped before an end record
    // A Windows file's signature, as its Certificate Table entry gives it; both 0 for none.
    uint32_t signatureOffset = 0;
    uint32_t signatureSize = 0;
};

// Throws a BuildError when the file holds no record or the record cannot locate an archive.
Inspection Inspect(const InputFile& file);

} // namespace sfxmake
