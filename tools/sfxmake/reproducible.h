// Reproducible output (SOURCE_DATE_EPOCH, as reproducible-builds.org defines it): with a moment
// given, two builds of the same inputs are the same bytes on any machine. No stored date lies
// later than the moment, dates are taken in UTC instead of the machine's time zone, and the modes
// of files the builder zips are reduced to the two that version control keeps (0644, 0755).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace sfxmake {

// Reads SOURCE_DATE_EPOCH: nothing when it is not set; throws a BuildError when it is not a
// number of seconds from 0 up.
std::optional<time_t> SourceDateEpoch(const char* value);

// The MS-DOS packed date and time of a moment, in local time or (utc) in UTC, clamped to
// 1980..2107.
struct DosTime {
    uint16_t date;
    uint16_t time;
};
DosTime ToDosTime(time_t moment, bool utc);

// The earlier of a packed date and time and the moment's (in UTC).
DosTime ClampDosTime(DosTime when, time_t latest);

// The extra field with every time in its extended-timestamp (0x5455) and NTFS (0x000a) blocks
// clamped to latest; other blocks as they are.
std::string ClampExtraTimes(const std::string& extra, time_t latest);

// The mode bits a zipped file keeps in a reproducible build: 0755 when its owner may execute it,
// else 0644 (folders 0755).
uint16_t ReproducibleMode(uint16_t mode, bool folder);

} // namespace sfxmake
