/*
 * Parses the latest moment allowed and holds stored times down to it in three forms: packed DOS
 * values, 32-bit Unix seconds and 64-bit NTFS ticks. ClampExtraTimes walks the blocks of an extra
 * field and lets the helpers overwrite times in a copy, so no length or offset in it changes. A
 * clamp replaces a time only when it is later than the limit.
 */
#include "tools/sfxmake/reproducible.h"

#include <cerrno>
#include <cstdlib>

#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

namespace {

constexpr uint16_t kExtendedTimestampId = 0x5455;
constexpr uint16_t kNtfsId = 0x000a;
constexpr uint16_t kNtfsTimesTag = 0x0001;
// NTFS times count 100-nanosecond steps from 1601-01-01.
constexpr int64_t kNtfsTicksPerSecond = 10000000;
constexpr int64_t kNtfsSecondsTo1970 = 11644473600;

// The stored value is read as signed, so one with its top bit set counts as before 1970 and stays.
void ClampTime32(uint8_t* at, time_t latest) {
    auto value = static_cast<int32_t>(Load32(at));
    if (value > latest) Store32(at, static_cast<uint32_t>(latest));
}

void ClampTime64(uint8_t* at, time_t latest) {
    uint64_t limit = static_cast<uint64_t>(latest + kNtfsSecondsTo1970) * kNtfsTicksPerSecond;
    if (Load64(at) <= limit) return;
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<uint8_t>(limit >> (8 * i));
}

// An extended timestamp: a flags byte, then as many 32-bit times as fit (the local header holds
// those the flags name, the central directory the modification time alone).
void ClampExtendedTimestamp(uint8_t* data, size_t size, time_t latest) {
    // Starts behind the flags byte; 13 bytes of data hold times at 1, 5 and 9, and a rest shorter
    // than 4 bytes is left alone.
    for (size_t at = 1; at + 4 <= size; at += 4)
        ClampTime32(data + at, latest);
}

// NTFS: 4 reserved bytes, then tagged attributes; tag 1 holds three 64-bit times.
void ClampNtfs(uint8_t* data, size_t size, time_t latest) {
    for (size_t at = 4; at + 4 <= size;) {
        uint16_t tag = Load16(data + at);
        size_t length = Load16(data + at + 2);
        if (at + 4 + length > size) return;
        if (tag == kNtfsTimesTag)
            for (size_t time = 0; time + 8 <= length; time += 8)
                ClampTime64(data + at + 4 + time, latest);
        at += 4 + length;
    }
}

} // namespace

std::optional<time_t> SourceDateEpoch(const char* value) {
    if (value == nullptr) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long long seconds = std::strtoll(value, &end, 10);
    // The test of the first character refuses an empty value and the blanks and signs that strtoll
    // would accept. errno, cleared before the call, shows a number out of range.
    if (*value < '0' || *value > '9' || *end != 0 || errno != 0 || seconds < 0)
        throw BuildError("SOURCE_DATE_EPOCH", "must be a number of seconds since 1970, not \"" +
                                                  std::string(value) + "\"");
    return static_cast<time_t>(seconds);
}

DosTime ToDosTime(time_t moment, bool utc) {
    struct tm when;
    bool known = utc ? gmtime_r(&moment, &when) != nullptr : localtime_r(&moment, &when) != nullptr;
    // Month and day count from 1 in the packed form, so the lowest date is 33, not 0. A failed
    // conversion leaves when unset, hence known is tested first.
    if (!known || when.tm_year < 80) return {1 << 5 | 1, 0}; // 1980-01-01
    if (when.tm_year > 207)
        return {static_cast<uint16_t>(127 << 9 | 12 << 5 | 31),
                static_cast<uint16_t>(23 << 11 | 59 << 5 | 29)};
    // 2024-03-05 packs as 44 << 9 | 3 << 5 | 5, which is 0x5865. The seven bits for the year end
    // at 1980 + 127, the reason for the limit above.
    auto date =
        static_cast<uint16_t>((when.tm_year - 80) << 9 | (when.tm_mon + 1) << 5 | when.tm_mday);
    auto time = static_cast<uint16_t>(when.tm_hour << 11 | when.tm_min << 5 | when.tm_sec / 2);
    return {date, time};
}

DosTime ClampDosTime(DosTime when, time_t latest) {
    DosTime limit = ToDosTime(latest, true);
    // Packed dates and times order as the moments they stand for.
    bool later = when.date > limit.date || (when.date == limit.date && when.time > limit.time);
    return later ? limit : when;
}

std::string ClampExtraTimes(const std::string& extra, time_t latest) {
    std::string clamped = extra;
    auto* bytes = reinterpret_cast<uint8_t*>(clamped.data());
    for (size_t at = 0; at + 4 <= clamped.size();) {
        uint16_t id = Load16(bytes + at);
        size_t size = Load16(bytes + at + 2);
        // A block that claims more bytes than remain ends the walk; it and what follows are
        // returned unchanged.
        if (at + 4 + size > clamped.size()) break;
        if (id == kExtendedTimestampId) ClampExtendedTimestamp(bytes + at + 4, size, latest);
        if (id == kNtfsId) ClampNtfs(bytes + at + 4, size, latest);
        at += 4 + size;
    }
    return clamped;
}

uint16_t ReproducibleMode(uint16_t mode, bool folder) {
    // Only the owner's execute bit counts: 0700 becomes 0755, but 0655 becomes 0644.
    return folder || (mode & 0100) != 0 ? 0755 : 0644;
}

} // namespace sfxmake
