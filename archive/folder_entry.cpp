#include "archive/folder_entry.h"

#include <cstring>

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/entry_time.h"
#include "archive/path_text.h"
#include "archive/target_folder.h"
#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "startup/abort.h"
#include "startup/message_table.h"

namespace sfx {

namespace {

// One folder to stamp: its time and its target path; the latest first.
struct FolderTime {
    FolderTime* next;
    win::FILETIME time;
    unsigned folderLength; // of the Unzip To folder and its separator, as targetFolderLength
    char target[1];        // as long as it needs, with its terminator
};

FolderTime* folderTimes;

void Remember(win::FILETIME time) {
    size_t length = strlen(nameBuffer);
    auto* folder = static_cast<FolderTime*>(
        win::LocalAlloc(win::LMEM_FIXED, static_cast<win::UINT>(sizeof(FolderTime) + length)));
    if (folder == nullptr) return; // the folder keeps the time it has
    folder->next = folderTimes;
    folder->time = time;
    folder->folderLength = targetFolderLength;
    memcpy(folder->target, nameBuffer, length + 1);
    folderTimes = folder;
}

void DropFirst() {
    FolderTime* folder = folderTimes;
    folderTimes = folder->next;
    win::LocalFree(folder);
}

} // namespace

void MakeFolderEntry() {
    CreateParentDirs();    // the target's folder is the entry's own
    if (targetFolder == 0) // shown without its last separator
        ShowFolderFault(kMsgCannotCreateDir, nameBuffer, win::lstrlen(nameBuffer) - 1);
    Remember(EntryInstant());
}

// Each is reached as the folders of files are, made or checked by the run already; one that has
// gone meanwhile is made again, one that a file now stands in for keeps no time. An abort on the
// way leaves the rest to ForgetFolderTimes.
void SetFolderTimes() {
    while (FolderTime* folder = folderTimes) {
        win::HFOLDER handle =
            OpenTargetFolder(folder->target, folder->folderLength, FolderCheck::kNone);
        if (handle != 0) win::SetFolderTime(handle, &folder->time);
        DropFirst();
    }
}

void ForgetFolderTimes() {
    while (folderTimes != nullptr)
        DropFirst();
}

} // namespace sfx
