#include "platform/posix/runtime/plain_time.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace tarvel::plain {

namespace {

constexpr int64_t kDay = 86400;

struct TimeType {
    int32_t offset = 0; // seconds east of UTC
    bool daylight = false;
};

// When a POSIX rule's change of the clocks falls: day (Jn, n or Mm.w.d), then the local time of
// the change in seconds.
struct ChangeDate {
    char kind = 0; // 'J': day 1 to 365 without 29 February; 'n': day 0 to 365; 'M': month rule
    int day = 0, week = 0, month = 0;
    int32_t time = 7200;
};

// A rule as TZ or the zone file's footer gives it: standard time, and daylight saving time from
// start to end when there is one.
struct Rule {
    TimeType standard, daylight;
    bool hasDaylight = false;
    ChangeDate start, end;
};

// A zone file (RFC 8536) held whole, with its parts; then the rule for the times after its last
// change (its footer) or the rule of TZ.
struct Zone {
    char* file = nullptr;
    const uint8_t* changes = nullptr; // count big-endian times, each timeWidth bytes
    const uint8_t* changeTypes = nullptr;
    const uint8_t* types = nullptr; // typeCount entries of 6 bytes: offset, daylight, name
    const uint8_t* leaps = nullptr; // leapCount times, each with the leap seconds counted from it
    uint32_t count = 0, typeCount = 0, leapCount = 0, timeWidth = 4;
    Rule rule;
    bool hasRule = false;
};

Zone zone;
bool zoneRead;

// --- The civil calendar, proleptic Gregorian -------------------------------------------------

int64_t DaysFromCivil(int64_t year, int month, int day) { // month 1 to 12
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Civil {
    int64_t year;
    int month, day; // 1 to 12, 1 to 31
};

Civil CivilFromDays(int64_t days) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t shifted = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

bool IsLeapYear(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int64_t FloorDivide(int64_t value, int64_t by) {
    return value / by - (value % by < 0);
}

// --- The POSIX rule ------------------------------------------------------------------------

// [+-]hh[:mm[:ss]] into *seconds; false when there is no number.
bool ParseTime(const char*& p, int32_t* seconds) {
    int sign = *p == '-' ? -1 : 1;
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    int32_t parts[3] = {0, 0, 0};
    for (int part = 0; part < 3; ++part) {
        while (*p >= '0' && *p <= '9' && parts[part] < 1000)
            parts[part] = parts[part] * 10 + (*p++ - '0');
        if (part == 2 || *p != ':') break;
        ++p;
    }
    *seconds = sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
    return true;
}

// A zone name: three or more letters, or anything between < and >.
bool SkipName(const char*& p) {
    const char* start = p;
    if (*p == '<') {
        const char* close = strchr(p, '>');
        if (close == nullptr) return false;
        p = close + 1;
        return true;
    }
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))
        ++p;
    return p - start >= 3;
}

bool ParseChangeDate(const char*& p, ChangeDate* date) {
    if (*p != ',') return false;
    ++p;
    date->kind = *p == 'J' || *p == 'M' ? *p++ : 'n';
    int values[3] = {0, 0, 0};
    int count = date->kind == 'M' ? 3 : 1;
    for (int i = 0; i < count; ++i) {
        if (*p < '0' || *p > '9') return false;
        while (*p >= '0' && *p <= '9')
            values[i] = values[i] * 10 + (*p++ - '0');
        if (i + 1 < count && *p++ != '.') return false;
    }
    date->month = values[0];
    date->week = values[1];
    date->day = date->kind == 'M' ? values[2] : values[0];
    if (date->kind == 'M' &&
        (date->month < 1 || date->month > 12 || date->week < 1 || date->week > 5 || date->day > 6))
        return false;
    date->time = 7200;
    if (*p == '/') return ParseTime(++p, &date->time);
    return true;
}

// "std offset[dst[offset][,start[/time],end[/time]]]", the offsets west of UTC as POSIX has them.
bool ParseRule(const char* p, Rule* rule) {
    int32_t west;
    if (!SkipName(p) || !ParseTime(p, &west)) return false;
    rule->standard = {-west, false};
    rule->hasDaylight = *p != '\0';
    if (!rule->hasDaylight) return true;
    if (!SkipName(p)) return false;
    rule->daylight = {rule->standard.offset + 3600, true};
    if (*p != ',' && *p != '\0') {
        if (!ParseTime(p, &west)) return false;
        rule->daylight.offset = -west;
    }
    if (*p == '\0') p = ",M3.2.0,M11.1.0"; // no dates: the US rules, as is usual
    return ParseChangeDate(p, &rule->start) && ParseChangeDate(p, &rule->end) && *p == '\0';
}

// The local seconds since the epoch at which date falls in year.
int64_t ChangeAt(const ChangeDate& date, int64_t year) {
    int64_t days = DaysFromCivil(year, 1, 1);
    if (date.kind == 'J') {
        days += date.day - 1 + (IsLeapYear(year) && date.day >= 60);
    } else if (date.kind == 'n') {
        days += date.day;
    } else {
        int64_t first = DaysFromCivil(year, date.month, 1);
        int weekday = static_cast<int>(((first + 4) % 7 + 7) % 7); // 1 January 1970 was a Thursday
        int64_t day = (date.day - weekday + 7) % 7 + 7 * (date.week - 1);
        static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int length = kLengths[date.month - 1] + (date.month == 2 && IsLeapYear(year));
        while (day >= length)
            day -= 7;
        days = first + day;
    }
    return days * kDay + date.time;
}

TimeType RuleTypeAt(const Rule& rule, int64_t utc) {
    if (!rule.hasDaylight) return rule.standard;
    int64_t year = CivilFromDays(FloorDivide(utc + rule.standard.offset, kDay)).year;
    // The change to daylight saving time happens at standard time, the change back at daylight
    // saving time.
    int64_t start = ChangeAt(rule.start, year) - rule.standard.offset;
    int64_t end = ChangeAt(rule.end, year) - rule.daylight.offset;
    bool daylight = start < end ? utc >= start && utc < end : utc < end || utc >= start;
    return daylight ? rule.daylight : rule.standard;
}

// --- The zone file -------------------------------------------------------------------------

uint32_t Load32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

int64_t TimeAt(const uint8_t* p) {
    if (zone.timeWidth == 4) return static_cast<int32_t>(Load32(p));
    return static_cast<int64_t>(uint64_t{Load32(p)} << 32 | Load32(p + 4));
}

int64_t ChangeTime(uint32_t i) {
    return TimeAt(zone.changes + i * zone.timeWidth);
}

// The leap seconds counted up to when, as a zone that counts them ("right/...") has them: those of
// its last record at or before when. hit: when is a leap second itself, shown as second 60.
int64_t LeapSeconds(int64_t when, bool* hit) {
    int64_t counted = 0;
    *hit = false;
    for (uint32_t i = 0; i < zone.leapCount; ++i) {
        const uint8_t* record = zone.leaps + i * (zone.timeWidth + 4);
        if (TimeAt(record) > when) break;
        int64_t before = counted;
        counted = static_cast<int32_t>(Load32(record + zone.timeWidth));
        *hit = TimeAt(record) == when && counted > before;
    }
    return counted;
}

TimeType FileType(uint32_t index) {
    const uint8_t* entry = zone.types + 6 * index;
    return {static_cast<int32_t>(Load32(entry)), entry[4] != 0};
}

// The whole file, ended by a zero, or nullptr.
char* ReadFile(const char* path, size_t* size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    constexpr size_t kLargest = 1 << 20;
    char* text = static_cast<char*>(malloc(kLargest + 1));
    size_t length = 0;
    while (text != nullptr && length < kLargest) {
        ssize_t got = read(fd, text + length, kLargest - length);
        if (got <= 0) break;
        length += static_cast<size_t>(got);
    }
    close(fd);
    if (text != nullptr) text[length] = '\0';
    *size = length;
    return text;
}

// Takes the zone file at path: its changes, its types, and its footer's rule. False when it is
// no zone file.
bool TakeZoneFile(const char* path) {
    size_t size = 0;
    char* file = ReadFile(path, &size);
    auto* bytes = reinterpret_cast<const uint8_t*>(file);
    constexpr size_t kHeader = 44;
    if (file == nullptr || size < kHeader || memcmp(file, "TZif", 4) != 0) {
        free(file);
        return false;
    }
    size_t at = 0, timeWidth = 4;
    for (;;) {
        const uint8_t* counts = bytes + at + 20;
        uint32_t utcCount = Load32(counts), standardCount = Load32(counts + 4),
                 leapCount = Load32(counts + 8), count = Load32(counts + 12),
                 typeCount = Load32(counts + 16), nameBytes = Load32(counts + 20);
        uint64_t length = uint64_t{count} * (timeWidth + 1) + uint64_t{typeCount} * 6 + nameBytes +
                          uint64_t{leapCount} * (timeWidth + 4) + standardCount + utcCount;
        if (typeCount == 0 || at + kHeader + length > size) break;
        // A version 2 file repeats its data with 64-bit times behind the 32-bit block.
        if (timeWidth == 4 && bytes[4] >= '2') {
            at += kHeader + length;
            timeWidth = 8;
            if (at + kHeader > size || memcmp(file + at, "TZif", 4) != 0) break;
            continue;
        }
        zone.changes = bytes + at + kHeader;
        zone.changeTypes = zone.changes + count * timeWidth;
        zone.types = zone.changeTypes + count;
        zone.leaps = zone.types + typeCount * 6 + nameBytes;
        zone.count = count;
        zone.typeCount = typeCount;
        zone.leapCount = leapCount;
        zone.timeWidth = static_cast<uint32_t>(timeWidth);
        for (uint32_t i = 0; i < count; ++i)
            if (zone.changeTypes[i] >= typeCount) zone.count = i; // a broken entry ends the list
        // The footer, "\nRULE\n", rules the times after the last change.
        size_t footer = at + kHeader + length;
        if (timeWidth == 8 && footer < size && file[footer] == '\n') {
            char* close = strchr(file + footer + 1, '\n');
            if (close != nullptr) {
                *close = '\0';
                zone.hasRule = ParseRule(file + footer + 1, &zone.rule);
            }
        }
        zone.file = file;
        return true;
    }
    free(file);
    return false;
}

bool TakeZoneName(const char* name) {
    if (name[0] == '/') return TakeZoneFile(name);
    if (strstr(name, "..") != nullptr) return false;
    for (const char* folder : {"/usr/share/zoneinfo/", "/etc/zoneinfo/"}) {
        char path[512];
        size_t folderLength = strlen(folder), nameLength = strlen(name);
        if (folderLength + nameLength >= sizeof path) return false;
        memcpy(path, folder, folderLength);
        memcpy(path + folderLength, name, nameLength + 1);
        if (TakeZoneFile(path)) return true;
    }
    return false;
}

void ReadZone() {
    zoneRead = true;
    const char* tz = getenv("TZ");
    if (tz == nullptr) {
        TakeZoneFile("/etc/localtime");
    } else if (tz[0] == ':') {
        TakeZoneName(tz + 1);
    } else if (tz[0] != '\0') {
        // The zone file of that name ("Europe/Berlin", and "EST5EDT" too, whose file holds the
        // history its rule lacks), else a rule ("CET-1CEST,M3.5.0,M10.5.0/3"), as glibc reads it.
        if (!TakeZoneName(tz)) zone.hasRule = ParseRule(tz, &zone.rule);
    }
}

// The local time type in force at utc.
TimeType TypeAt(int64_t utc) {
    if (!zoneRead) ReadZone();
    if (zone.file != nullptr) {
        if (zone.count == 0 || utc < ChangeTime(0)) {
            if (zone.count == 0 && zone.hasRule) return RuleTypeAt(zone.rule, utc);
            return FileType(0);
        }
        uint32_t low = 0, high = zone.count; // the last change at or before utc
        while (high - low > 1) {
            uint32_t middle = low + (high - low) / 2;
            (ChangeTime(middle) <= utc ? low : high) = middle;
        }
        if (low + 1 == zone.count && zone.hasRule) return RuleTypeAt(zone.rule, utc);
        return FileType(zone.changeTypes[low]);
    }
    return zone.hasRule ? RuleTypeAt(zone.rule, utc) : TimeType{};
}

// Sets fields to the local time of utc, shown with the offset of type. False when the year does
// not fit.
bool Fill(struct tm* fields, int64_t utc, TimeType type) {
    int64_t shown = utc + type.offset;
    int64_t days = FloorDivide(shown, kDay), seconds = shown - days * kDay;
    Civil civil = CivilFromDays(days);
    if (civil.year - 1900 < INT32_MIN || civil.year - 1900 > INT32_MAX) return false;
    fields->tm_year = static_cast<int>(civil.year - 1900);
    fields->tm_mon = civil.month - 1;
    fields->tm_mday = civil.day;
    fields->tm_hour = static_cast<int>(seconds / 3600);
    fields->tm_min = static_cast<int>(seconds / 60 % 60);
    fields->tm_sec = static_cast<int>(seconds % 60);
    fields->tm_wday = static_cast<int>(((days + 4) % 7 + 7) % 7);
    fields->tm_yday = static_cast<int>(days - DaysFromCivil(civil.year, 1, 1));
    fields->tm_isdst = type.daylight;
    fields->tm_gmtoff = type.offset;
    return true;
}

// The seconds since the epoch at which the local time local is shown with the offset of type,
// when that offset is in force then.
bool Fits(int64_t local, TimeType type, int64_t* utc) {
    *utc = local - type.offset;
    return TypeAt(*utc).offset == type.offset;
}

} // namespace

time_t MakeTime(struct tm* fields) {
    // The local time as seconds, the fields carried over.
    int64_t month = fields->tm_mon;
    int64_t year = int64_t{fields->tm_year} + 1900 + FloorDivide(month, 12);
    month -= FloorDivide(month, 12) * 12;
    int64_t local =
        (DaysFromCivil(year, static_cast<int>(month) + 1, 1) + fields->tm_mday - 1) * kDay +
        int64_t{fields->tm_hour} * 3600 + int64_t{fields->tm_min} * 60 + fields->tm_sec;

    // The offsets in force a day before and a day after: a change of the clocks between them
    // leaves the local time shown twice (both fit) or never (neither does). Taken then: the one
    // whose daylight saving time the caller named, else the offset before the change.
    TimeType before = TypeAt(local - kDay), after = TypeAt(local + kDay);
    int64_t utcBefore, utcAfter;
    bool fitsBefore = Fits(local, before, &utcBefore), fitsAfter = Fits(local, after, &utcAfter);
    bool wantAfter = fields->tm_isdst >= 0 && after.daylight == (fields->tm_isdst > 0) &&
                     before.daylight != after.daylight;
    int64_t utc = (fitsAfter && (!fitsBefore || wantAfter)) ? utcAfter : utcBefore;
    TimeType type = TypeAt(utc);
    if (fields->tm_isdst >= 0 && type.daylight != (fields->tm_isdst > 0)) {
        // Daylight saving time named where it is not in force, or the reverse: the time is taken
        // with the other offset, that of half a year away.
        for (int64_t shift : {-182 * kDay, 182 * kDay}) {
            TimeType other = TypeAt(utc + shift);
            if (other.daylight != type.daylight) {
                utc = local - other.offset;
                break;
            }
        }
        type = TypeAt(utc);
    }
    if (static_cast<time_t>(utc) != utc || !Fill(fields, utc, type)) return static_cast<time_t>(-1);
    // A zone that counts leap seconds counts those before the time too (looked up twice, since
    // the records stand at times that count them).
    bool hit;
    utc += LeapSeconds(utc + LeapSeconds(utc, &hit), &hit);
    return static_cast<time_t>(utc);
}

struct tm* LocalTime(const time_t* when, struct tm* fields) {
    TimeType type = TypeAt(*when);
    bool hit;
    if (!Fill(fields, *when - LeapSeconds(*when, &hit), type)) return nullptr;
    fields->tm_sec += hit;
    return fields;
}

void ForgetZone() {
    free(zone.file);
    zone = Zone{};
    zoneRead = false;
}

} // namespace tarvel::plain
