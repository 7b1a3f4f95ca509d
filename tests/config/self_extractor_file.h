// Self-extracting files laid out as the builder writes them: program bytes with the record, an
// optional gap and configuration block, then a ZIP archive; the record filled in, stubCrc last.
// Blocks are taken as given, so tests can lay out blocks that no sound builder would write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/little_endian.h"
#include "archive/zip_records.h"
#include "startup/sfx_header.h"
#include "support/zip_writer.h"

namespace tarvel_test {

struct LaidOutFile {
    std::vector<uint8_t> bytes;
    size_t recordAt = 0;
    uint32_t zipStart = 0, configOffset = 0, endRecordOffset = 0, stubCrc = 0;

    void Put32(size_t at, uint32_t value) { sfx::Store32(&bytes[at], value); }
    // The record as the program holds it in its data.
    void CopyRecordTo(volatile uint8_t* record) const {
        for (unsigned i = 0; i < sfx::kSfxHeaderSize; ++i)
            record[i] = bytes[recordAt + i];
    }
};

// Writes the record's fields into the file and then its stubCrc; call again after changing them.
inline void Fill(LaidOutFile& file) {
    file.Put32(file.recordAt + sfx::kHeaderZipStart, file.zipStart);
    file.Put32(file.recordAt + sfx::kHeaderConfigOffset, file.configOffset);
    file.Put32(file.recordAt + sfx::kHeaderEndRecordOffset, file.endRecordOffset);
    file.Put32(file.recordAt + sfx::kHeaderStubCrc, 0);
    size_t covered = std::min<size_t>(file.zipStart, file.bytes.size());
    file.stubCrc = static_cast<uint32_t>(crc32(0, file.bytes.data(), static_cast<uInt>(covered)));
    file.Put32(file.recordAt + sfx::kHeaderStubCrc, file.stubCrc);
}

// program must hold the record's marker; the end record's offset is given to the probe.
inline LaidOutFile LayOut(const std::vector<uint8_t>& program, const std::vector<uint8_t>& block,
                          const std::vector<uint8_t>& archive = EmptyArchive(), size_t gap = 0) {
    LaidOutFile file;
    file.bytes = program;
    auto found = std::search(program.begin(), program.end(), std::begin(sfx::kRecordMarker),
                             std::end(sfx::kRecordMarker));
    EXPECT_NE(found, program.end()) << "the program holds no record";
    file.recordAt = static_cast<size_t>(found - program.begin());
    file.bytes.resize(file.bytes.size() + gap, 0);
    if (!block.empty()) {
        file.configOffset = static_cast<uint32_t>(file.bytes.size());
        file.bytes.insert(file.bytes.end(), block.begin(), block.end());
    }
    file.zipStart = static_cast<uint32_t>(file.bytes.size());
    file.bytes.insert(file.bytes.end(), archive.begin(), archive.end());
    file.endRecordOffset = static_cast<uint32_t>(file.bytes.size() - zip::kEndRecordSize);
    Fill(file);
    return file;
}

// Ends the file after its first size bytes.
inline void CutTo(LaidOutFile& file, size_t size) {
    if (size < file.bytes.size())
        file.bytes.erase(file.bytes.begin() + static_cast<ptrdiff_t>(size), file.bytes.end());
}

// A stand-in for the program: filler bytes with an empty record in the middle.
inline std::vector<uint8_t> SmallProgram(size_t size = 600, size_t recordAt = 200) {
    std::vector<uint8_t> program(size);
    for (size_t i = 0; i < size; ++i)
        program[i] = static_cast<uint8_t>(i * 13 + 1);
    memcpy(&program[recordAt], sfx::kRecordMarker, sfx::kMarkerSize);
    memset(&program[recordAt + 8], 0, sfx::kSfxHeaderSize - 8);
    return program;
}

// A raw DEFLATE stream of strings made by zlib, so blocks need not come from the builder's code.
inline std::vector<uint8_t> Deflated(const std::string& strings) {
    std::string packed = DeflateRaw(strings);
    return std::vector<uint8_t>(packed.begin(), packed.end());
}

// One stored block: decoding it needs no tables, so it allocates nothing.
inline std::vector<uint8_t> Stored(const std::string& strings) {
    size_t n = strings.size();
    std::vector<uint8_t> block(5 + n);
    block[0] = 0x01; // BFINAL 1, BTYPE stored
    block[1] = static_cast<uint8_t>(n);
    block[2] = static_cast<uint8_t>(n >> 8);
    block[3] = static_cast<uint8_t>(~n);
    block[4] = static_cast<uint8_t>(~n >> 8);
    memcpy(block.data() + 5, strings.data(), n);
    return block;
}

} // namespace tarvel_test
