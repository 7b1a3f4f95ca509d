// Decodes an entry's data as the program writes it (stored bytes copied, DEFLATE data unpacked)
// and measures what comes out, without writing anything.
#pragma once

#include <cstdint>
#include <string>

#include "tools/sfxmake/input_file.h"

namespace sfxmake {

struct EntryData {
    uint64_t offset = 0;         // of the first byte of the data in the file
    uint16_t method = 0;         // stored or DEFLATE; the caller has refused others
    uint64_t compressedSize = 0; // bytes of data
    uint64_t uncompressedSize = 0;
};

struct DecodedData {
    bool ok = false; // the data decodes; crc and size are then what the program would write
    uint32_t crc = 0;
    uint64_t size = 0;
    std::string problem; // when not ok: why, said of the entry ("has damaged DEFLATE data")
};

// DEFLATE data up to wholeLimit bytes (uncompressed) is decoded in one piece with libdeflate;
// larger data is streamed through zlib so that memory stays bounded. Throws a BuildError when the
// file cannot be read.
DecodedData DecodeEntryData(const InputFile& file, const EntryData& data, uint64_t wholeLimit);

} // namespace sfxmake
