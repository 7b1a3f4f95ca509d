// Reads a self-extracting file back as the program would: its record, its configuration block and
// its archive walked in file order; then lists it or tests it in full.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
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
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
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
};

// Throws a BuildError when the file holds no record or the record cannot locate an archive.
Inspection Inspect(const InputFile& file);

// What the file holds: the record, the configuration strings and every entry.
void PrintListing(const std::string& path, const Inspection& inspection, std::ostream& out);

struct TestOptions {
    // Deflated entries up to this size are decoded whole with libdeflate; larger ones are
    // streamed through zlib so that memory stays bounded.
    uint64_t wholeEntryLimit = 256u << 20;
};

// Checks the stub's CRC-32, the configuration block, the end record, the walk, the central
// directory and every entry's data against its CRC-32; prints one line per finding. True when
// everything passes.
bool TestSelfExtractor(const InputFile& file, const Inspection& inspection, std::ostream& out,
                       const TestOptions& options = {});

} // namespace sfxmake
