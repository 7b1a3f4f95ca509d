// Reading the archive in file order through the own file, whose position is the walk's.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace sfx {

// Reads exactly count bytes; anything less is a read error (kMsgReadError), which aborts.
void ReadArchive(void* buffer, win::UINT count);
// Moves the position forward by length bytes, less than 2^63; a skip past the end shows at the
// next read.
void SkipArchive(uint64_t length);
// The bytes from the position to the end of the file, against which the walk checks the 64-bit
// lengths that it takes from the archive before it skips or reads them.
uint64_t ArchiveLeft();

} // namespace sfx
