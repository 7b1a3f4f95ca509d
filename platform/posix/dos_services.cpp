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

// Gathered writes go out first: a write after the stamp would stamp the file anew. A failed one is
// kept for CommitFile to report.
WORD Int21SetFileDateTime(HFILE file, WORD date, WORD time) {
    if (posix::IsOutputFile(file)) posix::WriteGathered(file);
    struct tm local = {};
    local.tm_year = 80 + (date >> 9);
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1; // the packed values are local time, with or without daylight saving
    time_t when = mktime(&local);
    if (when == static_cast<time_t>(-1)) return posix::kDosAccessDenied;
    struct timespec times[2] = {{when, 0}, {when, 0}};
    return futimens(file, times) == 0 ? 0 : posix::DosError(errno);
}

} // namespace win
