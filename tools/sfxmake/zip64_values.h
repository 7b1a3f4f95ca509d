// The values of a header that a ZIP64 extended information block gives in place of its fields
// that hold the marker (PKWARE's APPNOTE 4.5.3): in this order, those of the uncompressed size,
// the compressed size, the local header offset and the disk number that hold all ones.
#pragma once

#include <cstdint>
#include <string>

namespace sfxmake {

struct Zip64Values {
    uint64_t size = 0;
    uint64_t compressed = 0;
    uint64_t offset = 0; // a local header has none
    uint32_t disk = 0;
};

// Takes the values of the first ZIP64 block of the extra field in place of the marked ones. Returns
// what is wrong, said of the entry, or empty: a marked value without a whole block ("has the ZIP64
// marker ... but no ZIP64 extra field"), or a block too short for the marked values. found tells
// whether the field holds a block at all (its data descriptor then gives 8-byte sizes).
std::string ApplyZip64Block(const std::string& extra, Zip64Values& values, bool* found = nullptr);

} // namespace sfxmake
