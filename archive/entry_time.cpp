#include "archive/entry_time.h"

#include "archive/archive_reads.h"
#include "archive/dos_date_time.h"
#include "archive/little_endian.h"
#include "archive/local_header.h"
#include "platform/kernel.h"

namespace sfx {

win::FILETIME localInstant;
bool hasLocalInstant;

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

win::FILETIME FromTicks(uint64_t ticks) {
    return {static_cast<win::DWORD>(ticks), static_cast<win::DWORD>(ticks >> 32)};
}

} // namespace

// An NTFS time is taken only where no UT time came before it, and a UT time replaces one.
void ReadTimeBlock(uint16_t id, uint16_t size) {
    uint8_t data[zip::kNtfsModifiedEnd]; // the longer of the two
    uint16_t kept = size < sizeof data ? size : static_cast<uint16_t>(sizeof data);
    ReadArchive(data, kept);
    SkipArchive(size - kept);
    if (id == zip::kExtendedTimeId) {
        if (kept < zip::kExtendedTimeModifiedEnd ||
            (data[zip::kExtendedTimeFlags] & zip::kExtendedTimeHasModified) == 0)
            return;
        int64_t seconds = static_cast<int32_t>(Load32(data + zip::kExtendedTimeModified));
        localInstant =
            FromTicks(static_cast<uint64_t>((seconds + kSecondsFrom1601To1970) * kTicksPerSecond));
        hasLocalInstant = true;
    } else if (!hasLocalInstant && kept == zip::kNtfsModifiedEnd &&
               Load16(data + zip::kNtfsFirstTag) == zip::kNtfsTimesTag &&
               Load16(data + zip::kNtfsFirstSize) >= zip::kNtfsTimesSize) {
        localInstant = FromTicks(Load64(data + zip::kNtfsModified));
        hasLocalInstant = true;
    }
}

win::FILETIME EntryInstant() {
    if (hasLocalInstant) return localInstant;
    win::FILETIME local{}, universal{};
    win::DosDateTimeToFileTime(NearestValidDosDate(localHeader.modDate),
                               NearestValidDosTime(localHeader.modTime), &local);
    win::LocalFileTimeToFileTime(&local, &universal);
    return universal;
}

} // namespace sfx
