// Folder handles over paths (native/folders.cpp, native/files.cpp). The Windows program names its
// files by path as it always has: a handle stands for a folder's path, and a file is written under
// its own name, which CommitFile only closes. (The POSIX platform reaches folders by descriptor
// and writes under a temporary name; doing the same here is the Windows program's to take up.)
#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/windows/native/native.h"

namespace win {

namespace {

constexpr int kFolders = 128; // more than the core keeps open at once
using Path = char[kLongestPath + 1];
Path folders[kFolders];
bool inUse[kFolders];

HFOLDER Keep(const char* path) {
    for (int i = 0; i < kFolders; ++i) {
        if (inUse[i]) continue;
        lstrcpyn(folders[i], path, sizeof folders[i]);
        inUse[i] = true;
        return i + 1;
    }
    return 0;
}

bool Join(HFOLDER folder, const char* name, Path& path) {
    if (folder <= 0 || folder > kFolders || !inUse[folder - 1]) return false;
    lstrcpyn(path, folders[folder - 1], sizeof path);
    int length = lstrlen(path);
    if (length > 0 && !IsPathSeparator(path[length - 1])) lstrcatn(path, "\\", sizeof path);
    lstrcatn(path, name, sizeof path);
    return lstrlen(path) + 1 < static_cast<int>(sizeof path);
}

bool IsFolder(const char* path) {
    unsigned attributes = 0;
    return native::FindEntry(path, &attributes) && (attributes & native::kFoundDirectory) != 0;
}

} // namespace

HFOLDER OpenFolder(const char* path) {
    return IsFolder(path) ? Keep(path) : 0;
}

HFOLDER OpenSubfolder(HFOLDER folder, const char* name) {
    Path path;
    return Join(folder, name, path) && IsFolder(path) ? Keep(path) : 0;
}

WORD MakeSubfolder(HFOLDER folder, const char* name) {
    Path path;
    if (!Join(folder, name, path)) return 3;
    return static_cast<WORD>(native::MakeFolder(path));
}

FolderEntry FindInFolder(HFOLDER folder, const char* name) {
    Path path;
    unsigned attributes = 0;
    if (!Join(folder, name, path) || !native::FindEntry(path, &attributes))
        return FolderEntry::kNothing;
    return (attributes & native::kFoundDirectory) != 0 ? FolderEntry::kFolder : FolderEntry::kFile;
}

HMODULE GetModuleHandleIn(HFOLDER folder, const char* name) {
    Path path;
    return Join(folder, name, path) ? GetModuleHandle(path) : 0;
}

BOOL SetFolderTime(HFOLDER folder, const FILETIME* lastWrite) {
    if (folder <= 0 || folder > kFolders || !inUse[folder - 1]) return FALSE;
    return native::SetFolderTime(folders[folder - 1], uint64_t{lastWrite->dwHighDateTime} << 32 |
                                                          lastWrite->dwLowDateTime);
}

void CloseFolder(HFOLDER folder) {
    if (folder > 0 && folder <= kFolders) inUse[folder - 1] = false;
}

HFILE CreateFileIn(HFOLDER folder, const char* name, WORD /*unixMode*/, bool /*onlyFilesStand*/) {
    Path path;
    if (!Join(folder, name, path) || IsFolder(path)) return HFILE_ERROR;
    return native::CreateForWriting(path);
}

// The file was written under its own name, so it has replaced whatever stood there already.
Commit CommitFile(HFILE file, bool /*replace*/) {
    return native::Close(file) ? Commit::kDone : Commit::kWriteFailed;
}

void DiscardFile(HFILE file) {
    native::Close(file);
}

} // namespace win
