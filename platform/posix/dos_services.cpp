// The MS-DOS services over POSIX calls.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/kernel.h"
#include "platform/posix/dos_errors.h"
#include "platform/posix/output_files.h"

namespace win {

namespace {

BYTE* transferArea;

// The find-first record: attribute at 21, time at 22, date at 24, size at 26, name at 30 (13
// bytes).
void FillTransferArea(const struct stat& entry, const char* path) {
    if (transferArea == nullptr) return;
    memset(transferArea, 0, 43);
    transferArea[21] = S_ISDIR(entry.st_mode) ? DOS_ATTR_DIRECTORY : 0x20;
    uint32_t size = entry.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(entry.st_size);
    for (int i = 0; i < 4; ++i)
        transferArea[26 + i] = static_cast<BYTE>(size >> (8 * i));
    const char* name = strrchr(path, '/');
    lstrcpyn(reinterpret_cast<char*>(transferArea + 30), name != nullptr ? name + 1 : path, 13);
}

} // namespace

void Int21SetDta(void* area) {
    transferArea = static_cast<BYTE*>(area);
}

// POSIX has no hidden or system attribute: every existing entry that is not a directory counts
// as a plain file.
WORD Int21FindFirst(const char* path, WORD attributes) {
    struct stat entry;
    if (stat(path, &entry) != 0) return posix::DosError(errno);
    if (S_ISDIR(entry.st_mode) && (attributes & DOS_ATTR_DIRECTORY) == 0)
        return posix::kDosNoMoreFiles;
    FillTransferArea(entry, path);
    return 0;
}

WORD Int21MakeDir(const char* path) {
    if (mkdir(path, 0777) == 0) return 0;
    return errno == ENOENT ? posix::kDosPathNotFound : posix::kDosAccessDenied;
}

void Int21SelectDrive(BYTE /*drive*/) {}

WORD Int21ChangeDir(const char* path) {
    return chdir(path) == 0 ? 0 : posix::kDosPathNotFound;
}

namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    auto yearOfEra = static_cast<unsigned>(year - era * 400);
    unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// How far local time is ahead of UTC at when.
long OffsetAt(time_t when) {
    struct tm local;
    return localtime_r(&when, &local) != nullptr ? local.tm_gmtoff : 0;
}

} // namespace

// The packed values are local time, with or without summer time. The zone is the one the C
// library read at its first use (localtime_r does not look at the zone's file again, as mktime
// may on every call).
WORD Int21SetFileDateTime(HFILE file, WORD date, WORD time) {
    // Gathered writes go out first: a write after the stamp would stamp the file anew. A failed
    // one is kept for CommitFile to report.
    if (posix::IsOutputFile(file)) posix::WriteGathered(file);
    int64_t asUtc = DaysFromCivil(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F) * 86400 +
                    (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
    auto guess = static_cast<time_t>(asUtc - OffsetAt(static_cast<time_t>(asUtc)));
    auto when = static_cast<time_t>(asUtc - OffsetAt(guess));
    struct timespec times[2] = {{when, 0}, {when, 0}};
    return futimens(file, times) == 0 ? 0 : posix::DosError(errno);
}

} // namespace win
