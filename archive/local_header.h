// The current entry's local file header (the 26 bytes behind its signature).
#pragma once

#include <cstdint>

namespace sfx {

struct LocalHeader {
    uint16_t versionNeeded;
    uint16_t generalFlags;
    uint16_t method;
    uint16_t modTime;
    uint16_t modDate;
    uint32_t crc32;
    uint32_t compressedSize; // also the input budget while the entry is read
    uint32_t uncompressedSize; // also the output budget while the entry is written
    uint16_t nameLength;
    uint16_t extraLength;
};

constexpr unsigned kLocalHeaderSize = 26;
constexpr uint16_t kFlagDataDescriptor = 0x0008;

extern LocalHeader localHeader;

} // namespace sfx
