// Reading the archive in file order through the own file, whose position is the walk's.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace sfx {

// Reads exactly count bytes; anything less is a read error (message 24), which aborts.
void ReadArchive(void* buffer, win::UINT count);
// Moves the position forward by length bytes; a skip past the end shows at the next read.
void SkipArchive(uint32_t length);

} // namespace sfx
