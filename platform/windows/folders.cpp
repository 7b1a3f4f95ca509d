// Folder handles over the folders that native/folders.cpp holds open, and the files made in them:
// each is written under a temporary name of its own and takes its name only when complete.
#include "platform/folders.h"

#include "platform/common/windows_names.h"
#include "platform/frontend/frontend.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/windows/held_folders.h"
#include "platform/windows/native/native.h"

namespace win {

namespace {

constexpr int kFolders = 128; // more than the core keeps open at once
native::Folder* folders[kFolders];

HFOLDER Keep(native::Folder* folder) {
    if (folder == nullptr) return 0;
    for (int i = 0; i < kFolders; ++i) {
        if (folders[i] != nullptr) continue;
        folders[i] = folder;
        return i + 1;
    }
    native::CloseFolder(folder);
    return 0;
}

} // namespace

native::Folder* windows::HeldFolder(HFOLDER folder) {
    return folder > 0 && folder <= kFolders ? folders[folder - 1] : nullptr;
}

using windows::HeldFolder;

unsigned MendName(char* name, unsigned length) {
    return common::MendWindowsName(name, length);
}

HFOLDER OpenFolder(const char* path) {
    return Keep(native::OpenFolder(path));
}

HFOLDER OpenSubfolder(HFOLDER folder, const char* name) {
    native::Folder* parent = HeldFolder(folder);
    return parent != nullptr ? Keep(native::OpenSubfolder(parent, name)) : 0;
}

WORD MakeSubfolder(HFOLDER folder, const char* name) {
    native::Folder* parent = HeldFolder(folder);
    return static_cast<WORD>(parent != nullptr ? native::MakeSubfolder(parent, name) : 3);
}

FolderEntry FindInFolder(HFOLDER folder, const char* name) {
    native::Folder* parent = HeldFolder(folder);
    unsigned found = 0;
    if (parent == nullptr || !native::FindIn(parent, name, &found)) return FolderEntry::kNothing;
    if ((found & native::kFoundReparsePoint) != 0) return FolderEntry::kLink;
    if ((found & native::kFoundDirectory) != 0) return FolderEntry::kFolder;
    return (found & native::kFoundDevice) != 0 ? FolderEntry::kOther : FolderEntry::kFile;
}

BOOL SetFolderTime(HFOLDER folder, const FILETIME* lastWrite) {
    native::Folder* held = HeldFolder(folder);
    return held != nullptr &&
           native::SetFolderTime(held, uint64_t{lastWrite->dwHighDateTime} << 32 |
                                           lastWrite->dwLowDateTime);
}

// Who may change a folder is its access control list's to say, which the program leaves to
// Windows.
BOOL IsFolderSafe(HFOLDER /*folder*/) {
    return TRUE;
}

DWORD GetLastError() {
    return native::LastError();
}

void CloseFolder(HFOLDER folder) {
    if (native::Folder* held = HeldFolder(folder)) {
        native::CloseFolder(held);
        folders[folder - 1] = nullptr;
    }
}

// Windows keeps no permission bits of the archive's.
HFILE CreateFileIn(HFOLDER folder, const char* name, WORD /*unixMode*/, bool onlyFilesStand) {
    native::Folder* parent = HeldFolder(folder);
    if (parent == nullptr) return HFILE_ERROR;
    if (!onlyFilesStand) {
        FolderEntry standing = FindInFolder(folder, name);
        if (standing != FolderEntry::kNothing && standing != FolderEntry::kFile) return HFILE_ERROR;
    }
    int file = native::CreateTemporary(parent, name);
    return file < 0 ? HFILE_ERROR : file;
}

Commit CommitFile(HFILE file, bool replace) {
    switch (native::NameTemporary(file, replace)) {
    case native::Named::kDone:
        return Commit::kDone;
    case native::Named::kCloseFailed:
        return Commit::kWriteFailed;
    case native::Named::kNameTaken:
        return Commit::kNameTaken;
    case native::Named::kNameFailed:
        break;
    }
    return Commit::kNameFailed;
}

void DiscardFile(HFILE file) {
    native::DropTemporary(file);
}

const char* frontend::CreateFailureReason() {
    return native::CreateFailureReason();
}

} // namespace win
