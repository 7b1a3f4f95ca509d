// The current entry's local file header (the 26 bytes behind its signature).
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
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
};

// The header as the walk reads it: the record behind its signature.
constexpr unsigned kLocalHeaderSize = zip::kLocalHeaderSize - zip::kSignatureSize;
static_assert(kLocalHeaderSize == 26);

extern LocalHeader localHeader;

} // namespace sfx
