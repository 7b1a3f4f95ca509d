// One archive entry: where it goes, whether it is written, and the writing itself.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "startup/startup.h"

namespace sfx {

extern char nameBuffer[kPathSize]; // the entry's name, then its target path; OEM
extern char ansiPath[kPathSize];   // the target path in ANSI
extern win::HFILE outputFile;      // 0 while no entry is being written
extern uint16_t filesUnzipped;

// The text behind path's last '\' or '/' (the first character is never taken as one).
const char* FileNamePart(const char* path);

} // namespace sfx
