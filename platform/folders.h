// Folders reached by handle, and the files made in them: the safe way to write below a folder that
// others may change at the same time. Not Windows 3.x calls: the DOS services name everything by
// path, and a path that passes through a link planted on the way leads elsewhere. Here each name is
// one component looked up inside a folder that is already open, never through a link, so whatever
// changes meanwhile, what is made lands inside the folder the handle holds.
#pragma once

#include "platform/win_types.h"

namespace win {

// An open folder; 0 is none. Handles are close-on-exec.
using HFOLDER = int;

// What stands at a name inside a folder, seen without following a link.
enum class FolderEntry { kNothing, kFile, kFolder, kLink, kOther };

// Opens the folder at path, following links on the way (the folder a person chose, and the folders
// above it, are theirs to choose). 0 when it cannot.
HFOLDER OpenFolder(const char* path);
// Opens the folder called name (one component) inside folder; never through a link. 0 when name is
// missing, a link, not a folder, or cannot be opened.
HFOLDER OpenSubfolder(HFOLDER folder, const char* name);
// Makes the folder called name inside folder. 0, or a DOS error code (as Int21MakeDir).
WORD MakeSubfolder(HFOLDER folder, const char* name);
FolderEntry FindInFolder(HFOLDER folder, const char* name);
// GetModuleHandle of the file called name inside folder: the loaded module that is the same file,
// or 0. No path is walked on the way, and the modules may be those that the last GetModuleHandle
// found: one that is loaded in between may be missed.
HMODULE GetModuleHandleIn(HFOLDER folder, const char* name);
// Closes the handle; the older files that commits in folder replaced are gone by then.
void CloseFolder(HFOLDER folder);
// Sets the time the folder was last changed (SetFileTime's lastWrite); TRUE on success.
BOOL SetFolderTime(HFOLDER folder, const FILETIME* lastWrite);
// Whether only the user, or the system, can change what the folder holds: on POSIX it belongs to
// the user or to root and is writable by others only when it is sticky (as /tmp is). In another
// user's folder, or one that anyone may change, a file could be replaced while the run goes on
// or before the command after it runs.
BOOL IsFolderSafe(HFOLDER folder);

// Creates the file that is to become name inside folder: unnamed, or under a temporary name of its
// own, exclusively and never through a link, so that nothing that stands at name is opened or
// written into. Fails (HFILE_ERROR) when name is something other than a plain file (a link, a
// folder, a FIFO, a device, a socket), which is found without opening it, so nothing blocks.
// unixMode is the file's permission bits as the archive recorded them, 0 for none: the platform
// applies those it honours (on POSIX the execute bits and the withdrawal of access from group and
// others, never set-user-ID, set-group-ID or sticky, and always within the umask).
// The file takes its name only in CommitFile. _lwrite may gather its writes; a failure of a
// gathered write shows at a later _lwrite or at CommitFile.
// onlyFilesStand: the caller vouches that nothing but a plain file can stand at name (the run
// made the folder, and no folder in it), so nothing is looked at; whatever else stands there
// after all is still never opened or written into, and CommitFile still fails on a folder.
HFILE CreateFileIn(HFOLDER folder, const char* name, WORD unixMode, bool onlyFilesStand = false);

// The results of CommitFile.
enum class Commit { kDone, kWriteFailed, kNameFailed, kNameTaken };
// Writes what is gathered, closes the file and only then gives it its name. replace: a plain file
// that stands there is replaced (its other names, if it has any, keep their contents), at once:
// one whole file or the other under the name, while the older one may be removed later, at the
// latest when its folder's handle closes. Without replace the file takes its name only where
// nothing stands, else it is dropped with kNameTaken (a damaged file kept for the user to look
// at, never in place of an older one). kWriteFailed: a
// write or the close failed; kNameFailed: the name could not be given. After a failure nothing is
// left of the new file and whatever stood at the name is as it was.
Commit CommitFile(HFILE file, bool replace = true);
// Closes a file made by CreateFileIn and drops it: nothing of it is left, and whatever stands at
// its name is as it was.
void DiscardFile(HFILE file);

} // namespace win
