// The folder each target goes into, reached from the Unzip To folder one component at a time
// through folder handles (platform/folders.h): no link below the Unzip To folder is followed, and
// a folder swapped for a link while the run goes on is never entered. The handles stay open from
// entry to entry, so the folders that a run has made or checked are not tested again.
#pragma once

#include "platform/folders.h"
#include "startup/message_table.h"

namespace sfx {

// Opens the folders of target below its first folderLength characters (the Unzip To folder and
// its separator, which are opened as they stand), making those that are missing, shallowest first.
// Returns the handle of the target's own folder, or 0 when a plain file (or anything else that is
// no folder and no link) stands where a folder goes: it counts as present, and creating the file
// then fails. A folder that cannot be made, or a link where a folder goes, aborts with
// kMsgCannotCreateDir (kMsgTooManyFiles when too many files are open). An existing folder that
// another user controls (win::IsFolderSafe) aborts with kMsgFolderNotSafe, as check says: every one
// the run has not entered before, all but the Unzip To folder (which the run has just made), or
// none.
enum class FolderCheck { kAll, kBelowTheUnzipToFolder, kNone };
win::HFOLDER OpenTargetFolder(const char* target, unsigned folderLength,
                              FolderCheck check = FolderCheck::kAll);
// The handle of target's own folder when the run holds it open already, else 0; no system call.
// fresh: the run made that folder and no folder in it, so that nothing stands in it but the files
// the run made (never the Unzip To folder itself).
win::HFOLDER OpenedTargetFolder(const char* target, unsigned folderLength, bool& fresh);
// After a call that failed for want of descriptors, closes every folder the run holds open but
// the deepest (they are opened again when needed); false when the failure had another cause or
// nothing could be closed.
bool ReleaseTargetFolders();
// Whether the run has opened the Unzip To folder.
bool TargetFoldersOpen();
// Shows message with the folder that is target's first end characters (ANSI) and aborts.
[[noreturn]] void ShowFolderFault(MessageId message, const char* target, unsigned end);
// Closes every handle the run holds. Called when a run ends, however it ends.
void CloseTargetFolders();

} // namespace sfx
