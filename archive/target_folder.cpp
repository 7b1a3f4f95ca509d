#include "archive/target_folder.h"

#include "archive/buffered_io.h"
#include "archive/path_text.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/startup.h"

namespace sfx {

namespace {

// The folders below the Unzip To folder that the last target went through, as a path of its own
// ("docs/sub") with one level per component. Handles of the first kKeptLevels levels and of the
// deepest stay open; those between are closed once the next one is open, so that no depth of
// folders runs out of descriptors, and are opened again when a later target needs them. Where
// the process may open fewer files than that takes, every level but the deepest is let go
// (ReleaseTargetFolders).
constexpr unsigned kKeptLevels = 64;
constexpr unsigned kMostLevels = kPathSize / 2 + 1;

struct Level {
    unsigned end;        // openPath[0, end) names this folder
    win::HFOLDER folder; // 0 while closed
    bool fresh;          // made by the run when it was opened, and no folder made in it since
};

win::HFOLDER root; // the Unzip To folder; 0 until the run's first target needs it
char openPath[kPathSize];
Level levels[kMostLevels];
unsigned depth;

[[noreturn]] void ShowCannotCreateFolder(const char* target, unsigned end) {
    ShowFolderFault(win::GetLastError() == win::ERROR_TOO_MANY_OPEN_FILES ? kMsgTooManyFiles
                                                                          : kMsgCannotCreateDir,
                    target, end);
}

// A folder that the run did not make is written into only when nobody else can change it.
void RefuseUnlessSafe(win::HFOLDER folder, const char* target, unsigned end) {
    if (win::IsFolderSafe(folder)) return;
    win::CloseFolder(folder);
    ShowFolderFault(kMsgFolderNotSafe, target, end);
}

void CloseLevelsFrom(unsigned first) {
    for (unsigned i = first; i < depth; ++i)
        win::CloseFolder(levels[i].folder);
    depth = first < depth ? first : depth;
}

// How many levels the target's folders share with the open ones: whole components only.
unsigned SharedLevels(const char* below, unsigned length) {
    unsigned shared = 0;
    while (shared < depth) {
        unsigned end = levels[shared].end;
        bool same = end <= length && (end == length || win::IsPathSeparator(below[end]));
        for (unsigned i = 0; same && i < end; ++i)
            same = below[i] == openPath[i];
        if (!same) break;
        ++shared;
    }
    return shared;
}

// The folder called name inside parent, made when nothing stands there (made then says so). 0
// when something other than a folder or a link stands there.
// An existing folder is refused when check says so and another user controls it.
win::HFOLDER OpenOrMake(win::HFOLDER parent, const char* name, const char* target, unsigned end,
                        bool check, bool& made) {
    made = false;
    win::HFOLDER folder = win::OpenSubfolder(parent, name);
    if (folder == 0 && ReleaseTargetFolders()) folder = win::OpenSubfolder(parent, name);
    if (folder != 0) {
        if (check) RefuseUnlessSafe(folder, target, end);
        return folder;
    }
    switch (win::FindInFolder(parent, name)) {
    case win::FolderEntry::kNothing:
        if (win::MakeSubfolder(parent, name) != 0) ShowCannotCreateFolder(target, end);
        // Just made, yet not a folder now: swapped for something else meanwhile.
        folder = win::OpenSubfolder(parent, name);
        if (folder == 0) ShowCannotCreateFolder(target, end);
        made = true;
        return folder;
    case win::FolderEntry::kFile:
    case win::FolderEntry::kOther:
        return 0;
    case win::FolderEntry::kFolder: // one that cannot be opened
    case win::FolderEntry::kLink:
        break;
    }
    ShowCannotCreateFolder(target, end);
}

// The length of the folder part of below: up to its last separator, 0 when it has none.
unsigned FolderPartLength(const char* below) {
    unsigned length = 0;
    for (unsigned i = 0; below[i] != '\0'; ++i)
        if (win::IsPathSeparator(below[i])) length = i;
    return length;
}

} // namespace

void ShowFolderFault(MessageId message, const char* target, unsigned end) {
    char folder[kPathSize];
    win::lstrcpyn(folder, target, end + 1);
    win::OemToAnsi(folder, folder);
    FormatWithPath(messageText, LookupMessage(message), folder);
    ShowFatal(messageText);
}

win::HFOLDER OpenedTargetFolder(const char* target, unsigned folderLength, bool& fresh) {
    fresh = false;
    const char* below = target + folderLength;
    unsigned length = FolderPartLength(below);
    if (length == 0) return root;
    unsigned shared = SharedLevels(below, length);
    if (shared != depth || shared == 0 || levels[shared - 1].end != length) return 0;
    fresh = levels[shared - 1].fresh;
    return levels[shared - 1].folder;
}

// The deepest level, the target's folder or the parent of the next one, stays open.
bool ReleaseTargetFolders() {
    if (win::GetLastError() != win::ERROR_TOO_MANY_OPEN_FILES) return false;
    bool released = false;
    for (unsigned i = 0; i + 1 < depth; ++i) {
        released |= levels[i].folder != 0;
        win::CloseFolder(levels[i].folder);
        levels[i].folder = 0;
    }
    return released;
}

bool TargetFoldersOpen() {
    return root != 0;
}

win::HFOLDER OpenTargetFolder(const char* target, unsigned folderLength, FolderCheck check) {
    if (root == 0) {
        char folder[kPathSize] = ".";
        if (folderLength > 0) win::lstrcpyn(folder, target, folderLength + 1);
        win::HFOLDER opened = win::OpenFolder(folder);
        if (opened == 0) return 0;
        // Shown without its separator, as the folder was typed.
        if (check == FolderCheck::kAll)
            RefuseUnlessSafe(opened, target, folderLength > 1 ? folderLength - 1 : folderLength);
        root = opened;
    }
    const char* below = target + folderLength;
    unsigned length = FolderPartLength(below);
    // The levels it shares with the last target have been made or checked already, also those
    // that were closed since and are opened again.
    unsigned shared = SharedLevels(below, length);
    unsigned level = shared;
    while (level > 0 && levels[level - 1].folder == 0)
        --level;
    CloseLevelsFrom(level);
    win::HFOLDER current = level == 0 ? root : levels[level - 1].folder;
    unsigned start = level == 0 ? 0 : levels[level - 1].end + 1;
    while (start < length) {
        unsigned end = start;
        while (end < length && !win::IsPathSeparator(below[end]))
            ++end;
        char name[kPathSize];
        win::lstrcpyn(name, below + start, end - start + 1);
        bool made;
        win::HFOLDER next = OpenOrMake(current, name, target, folderLength + end,
                                       check != FolderCheck::kNone && depth >= shared, made);
        if (next == 0) return 0;
        if (depth > 0) levels[depth - 1].fresh = false;
        if (depth > kKeptLevels) {
            win::CloseFolder(levels[depth - 1].folder);
            levels[depth - 1].folder = 0;
        }
        // With the separator after it (below[length] is the last one), which SharedLevels
        // compares when a deeper level follows.
        for (unsigned i = start; i <= end; ++i)
            openPath[i] = below[i];
        levels[depth++] = {end, next, made};
        current = next;
        start = end + 1;
    }
    return current;
}

void CloseTargetFolders() {
    CloseLevelsFrom(0);
    win::CloseFolder(root);
    root = 0;
}

} // namespace sfx
