// The current entry's local file header (the 26 bytes behind its signature), with the sizes that
// a ZIP64 block of its extra field gives in place of the 32-bit ones.
#pragma once

#include <cstdint>

#include "archive/zip_records.h"

namespace sfx {

struct LocalHeader {
    uint16_t versionNeeded;
    uint16_t generalFlags;
    uint16_t method;
    uint16_t modTime;
    uint16_t modDate;
    uint32_t crc32;
    uint64_t compressedSize;
    uint64_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
    bool zip64; // the extra field has a ZIP64 block: a data descriptor gives 8-byte sizes
};

// The header as the walk reads it: the record behind its signature.
constexpr unsigned kLocalHeaderSize = zip::kLocalHeaderSize - zip::kSignatureSize;
static_assert(kLocalHeaderSize == 26);

extern LocalHeader localHeader;

} // namespace sfx
