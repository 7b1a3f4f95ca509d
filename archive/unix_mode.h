// The permission bits that an entry's local extra field records, in its "ASi Unix" block (its
// layout in archive/zip_records.h).
//
// The walk reads only the local extra field, and takes the mode only from a block that is whole
// (its size within the field, at least the fixed 14 bytes) and whose CRC-32 matches; a field that
// cannot be parsed counts as having no mode. The time blocks are read by
// archive/entry_time.h; nothing else of the field is used.
#pragma once

#include <cstdint>

namespace sfx {

// The current entry's recorded permission bits (the mode's lower 12 bits), 0 when it has none.
extern uint16_t localUnixMode;

// Reads the whole local extra field of length bytes behind the name and sets localUnixMode and
// the entry's instant (archive/entry_time.h); a ZIP64 block gives the local header its sizes
// (archive/zip64_sizes.h).
void ReadLocalExtraField(uint16_t length);

} // namespace sfx
