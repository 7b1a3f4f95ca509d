// The time an entry's file or folder is stamped with. Where the local extra field holds an
// extended timestamp (0x5455, "UT") or NTFS times (0x000a), that modification time is the instant,
// as every other unzip tool takes it (the UT time where both are there, and whatever the DOS time
// says, as unzip does); only without them are the packed DOS date and time local time.
#pragma once

#include <cstdint>

#include "archive/zip_records.h"
#include "platform/win_types.h"

namespace sfx {

// The current entry's instant from its local extra field, while hasLocalInstant says so.
extern win::FILETIME localInstant;
extern bool hasLocalInstant;

// Whether id names a block that ReadTimeBlock reads.
constexpr bool IsTimeBlock(uint16_t id) {
    return id == zip::kExtendedTimeId || id == zip::kNtfsId;
}
// Reads a time block of size bytes whose data is next in the file, all of it, and takes its
// modification time when the block holds one whole.
void ReadTimeBlock(uint16_t id, uint16_t size);
// The entry's time as an instant: its own, else its DOS date and time (made valid) on the local
// clock.
win::FILETIME EntryInstant();

} // namespace sfx
