// The MS-DOS services over POSIX calls.
#include <cerrno>
#include <cstring>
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
    if (posix::NotedCreate(mkdir(path, 0777)) == 0) return 0;
    return errno == ENOENT ? posix::kDosPathNotFound : posix::kDosAccessDenied;
}

void Int21SelectDrive(BYTE /*drive*/) {}

WORD Int21ChangeDir(const char* path) {
    return chdir(path) == 0 ? 0 : posix::kDosPathNotFound;
}

// The packed values are local time, with or without summer time.
WORD Int21SetFileDateTime(HFILE file, WORD date, WORD time) {
    FILETIME local, universal;
    if (!DosDateTimeToFileTime(date, time, &local) ||
        !LocalFileTimeToFileTime(&local, &universal) ||
        !SetFileTime(file, nullptr, &universal, &universal))
        return posix::DosError(errno);
    return 0;
}

} // namespace win
