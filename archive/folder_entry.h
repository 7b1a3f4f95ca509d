// Folder entries (names that end in a separator): each is made as a folder, empty ones too, under
// the same rules as the folders of files (no link below the Unzip To folder followed; a file in
// the way is refused, never replaced). Its time is set once the run has written everything, since
// every file made in a folder changes the folder's time.
#pragma once

namespace sfx {

// Makes the folder that the target path in nameBuffer names (BuildTargetPath has made it) and
// every folder above it, and remembers its time. A plain file or anything else in the way, or a
// folder that cannot be made, aborts with kMsgCannotCreateDir.
void MakeFolderEntry();
// Stamps every folder that MakeFolderEntry made with its entry's time, and forgets them.
void SetFolderTimes();
// Forgets the folders without stamping them (a run that ended early).
void ForgetFolderTimes();

} // namespace sfx
