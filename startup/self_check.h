// Opening the program's own file and proving everything in front of the archive intact.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace sfx {

// The own file, open from start-up to shutdown; 0 while closed. Its position is shared by every
// reader.
extern win::HFILE selfFile;

// Each returns only when it succeeds; a failure shows the header-corrupt text.
void OpenSelf();
void VerifySelf(uint32_t zipStart, uint32_t stubCrc, const volatile uint8_t* marker);
// Makes sure the end record lies at endRecordOffset (0 skips the test); message 27 otherwise.
void ProbeEndRecord(uint32_t endRecordOffset);

} // namespace sfx
