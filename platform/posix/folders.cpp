// Folders by handle over the *at calls: every name is one component inside an open folder.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/dos_errors.h"
#include "platform/posix/output_files.h"

namespace win {

namespace {

// Search permission is all a folder handle needs; O_PATH asks for nothing more.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

} // namespace

HFOLDER OpenFolder(const char* path) {
    return posix::Handle(
        posix::NotedCreate(posix::Retried([&] { return open(path, kFolderFlags); })));
}

// With O_NOFOLLOW a link is never looked through; O_DIRECTORY then refuses the link itself.
HFOLDER OpenSubfolder(HFOLDER folder, const char* name) {
    if (folder == 0) return 0;
    return posix::Handle(posix::NotedCreate(
        posix::Retried([&] { return openat(folder, name, kFolderFlags | O_NOFOLLOW); })));
}

WORD MakeSubfolder(HFOLDER folder, const char* name) {
    if (folder == 0) return posix::kDosPathNotFound;
    return posix::NotedCreate(mkdirat(folder, name, 0777)) == 0 ? 0 : posix::DosError(errno);
}

FolderEntry FindInFolder(HFOLDER folder, const char* name) {
    struct stat entry;
    if (folder == 0 || fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return FolderEntry::kNothing;
    if (S_ISREG(entry.st_mode)) return FolderEntry::kFile;
    if (S_ISDIR(entry.st_mode)) return FolderEntry::kFolder;
    if (S_ISLNK(entry.st_mode)) return FolderEntry::kLink;
    return FolderEntry::kOther;
}

BOOL IsFolderSafe(HFOLDER folder) {
    struct stat info;
    if (fstat(folder, &info) != 0) return FALSE;
    bool owned = info.st_uid == geteuid() || info.st_uid == 0;
    return owned && ((info.st_mode & S_IWOTH) == 0 || (info.st_mode & S_ISVTX) != 0);
}

DWORD GetLastError() {
    return errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : errno;
}

void CloseFolder(HFOLDER folder) {
    if (folder == 0) return;
    posix::ForgetFolder(folder);
    close(folder);
}

} // namespace win
