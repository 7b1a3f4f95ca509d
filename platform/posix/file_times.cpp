// File and folder times: instants as FILETIME counts them, and the local clock's packed MS-DOS
// dates and times.
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/posix/output_files.h"

namespace win {

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr int64_t kDay = 86400;

int64_t Ticks(const FILETIME& time) {
    return static_cast<int64_t>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
}

FILETIME FromTicks(int64_t ticks) {
    auto value = static_cast<uint64_t>(ticks);
    return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// Seconds since 1970 (on the clock the time is on), and the nanoseconds behind them.
int64_t Seconds(const FILETIME& time) {
    return Ticks(time) / kTicksPerSecond - kSecondsFrom1601To1970;
}

struct timespec Timespec(const FILETIME& time) {
    return {static_cast<time_t>(Seconds(time)),
            static_cast<long>(Ticks(time) % kTicksPerSecond * 100)};
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    auto yearOfEra = static_cast<unsigned>(year - era * 400);
    unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// How far the local clock is ahead of when: the zone's offset from UTC, less the leap seconds
// that a zone which counts them ("right/...") has counted by then. The zone is the one the C
// library read at its first use (localtime_r does not look at the zone's file again, as mktime
// may on every call).
int64_t OffsetAt(int64_t when) {
    auto at = static_cast<time_t>(when);
    struct tm local;
    if (localtime_r(&at, &local) == nullptr) return 0;
    // The leap seconds are what the clock shown lags behind the offset, a few seconds of a day.
    int64_t behind =
        (when + local.tm_gmtoff - local.tm_hour * 3600 - local.tm_min * 60 - local.tm_sec) % kDay;
    return local.tm_gmtoff - (behind + kDay + kDay / 2) % kDay + kDay / 2;
}

} // namespace

BOOL SetFileTime(HFILE file, const FILETIME* /*creation*/, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
    // Gathered writes go out first: a write after the stamp would stamp the file anew. A failed
    // one is kept for CommitFile to report.
    if (posix::IsOutputFile(file)) posix::WriteGathered(file);
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (lastAccess != nullptr) times[0] = Timespec(*lastAccess);
    if (lastWrite != nullptr) times[1] = Timespec(*lastWrite);
    return futimens(file, times) == 0;
}

// The handle may be O_PATH, which futimens refuses; "." inside it is the folder itself.
BOOL SetFolderTime(HFOLDER folder, const FILETIME* lastWrite) {
    struct timespec times[2] = {{0, UTIME_OMIT}, Timespec(*lastWrite)};
    return utimensat(folder, ".", times, 0) == 0;
}

// The fields are taken as they stand: the program makes them valid first.
BOOL DosDateTimeToFileTime(WORD date, WORD time, FILETIME* local) {
    int64_t seconds = DaysFromCivil(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F) * kDay +
                      (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
    *local = FromTicks((seconds + kSecondsFrom1601To1970) * kTicksPerSecond);
    return TRUE;
}

// Deliberate difference from Win32, which takes the offset in force now. The offsets in force a
// day before and a day after the time (read as if it were UTC) are the two it can have; where the
// clocks change between them, the time fits both (shown twice) or neither (skipped), and the one
// before the change is taken.
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* universal) {
    int64_t seconds = Seconds(*local);
    int64_t before = OffsetAt(seconds - kDay), after = OffsetAt(seconds + kDay);
    int64_t offset = before;
    if (before != after && OffsetAt(seconds - before) != before &&
        OffsetAt(seconds - after) == after)
        offset = after;
    *universal = FromTicks(Ticks(*local) - offset * kTicksPerSecond);
    return TRUE;
}

} // namespace win
