// The record inside the program that a self-extracting file is built from, and the region that
// the program's self-check covers: every byte in front of the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "startup/sfx_header.h"

namespace sfxmake {

// The most that may stand in front of the archive, for either kind of program.
constexpr size_t kLargestCoveredRegion = sfx::kLargestCoveredRegion;

struct RecordFields {
    uint32_t stubCrc = 0;
    uint32_t zipStart = 0;
    uint32_t configOffset = 0;
    uint32_t endRecordOffset = 0;
    uint16_t use3dControls = 0;
};

// Offset of the first record marker in the bytes, or size when there is none; the program's
// self-check takes the same first occurrence as the record.
size_t FindRecord(const uint8_t* bytes, size_t size);

RecordFields ReadRecord(const uint8_t* record);

// Writes the fields other than stubCrc into the record.
void WriteRecord(uint8_t* record, const RecordFields& fields);

// CRC-32 of the region as the self-check computes it: with the record's four stubCrc bytes taken
// as zero, and in a PE program the fields that signing writes (startup/pe_image.h) too.
uint32_t CoveredRegionCrc(const uint8_t* region, size_t size, size_t recordOffset);

} // namespace sfxmake
