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
    bool zip64 = false; // its extra field has a ZIP64 block
    ArchiveEntry entry; // with the sizes that a ZIP64 block gives
};

// A central header, with the values that its ZIP64 block gives.
struct CentralRecord {
    std::string name;
    uint64_t localOffset = 0;
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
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
    // As the end record gives them, or the ZIP64 end record for the fields that hold the marker.
    uint64_t endEntries = 0;
    uint64_t endCentralSize = 0;
    uint64_t endCentralOffset = 0;
    uint64_t endOfArchive = 0;   // behind the end record's comment
    uint64_t zip64EndOffset = 0; // of the ZIP64 end record the walk read; 0 for none
    uint64_t locatorTarget = 0;  // the ZIP64 end record's offset as its locator gives it; 0: none
    bool endMarkers = false;     // the end record holds a ZIP64 marker
    std::string walkProblem;     // why the walk stopped before an end record
    // A Windows file's signature, as its Certificate Table entry gives it; both 0 for none.
    uint32_t signatureOffset = 0;
    uint32_t signatureSize = 0;
};

// Throws a BuildError when the file holds no record or the record cannot locate an archive.
Inspection Inspect(const InputFile& file);

} // namespace sfxmake
