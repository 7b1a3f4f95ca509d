// The sizes of an entry too large for the local header's 32-bit fields: those fields hold the
// ZIP64 marker, and the ZIP64 block of the local extra field gives the 8-byte values.
#pragma once

#include <cstdint>

namespace sfx {

// Reads a ZIP64 block of size bytes, next in the file, into localHeader: the values of the sizes
// whose fields hold the marker, the uncompressed size first. A block too short for them is a
// damaged header (kMsgInvalidHeader).
void ReadZip64Sizes(uint16_t size);
// After the extra field: a size field that still holds the marker had no ZIP64 block, and a ZIP64
// compressed size that reaches past the end of the file cannot be right; both are a damaged
// header (kMsgInvalidHeader), before anything of the entry is made.
void CheckZip64Sizes();

} // namespace sfx
