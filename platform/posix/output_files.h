// The files that CreateFileIn makes: what each is to be called, and the writes it gathers.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace win::posix {

// Whether fd is a file made by CreateFileIn that has not been committed or dropped.
bool IsOutputFile(int fd);
// _lwrite for such a file: gathers the bytes, writing them out 64 KiB at a time. Returns count,
// or -1 once any write of the file has failed (the failure is kept for CommitFile too).
ssize_t GatherWrite(int fd, const void* bytes, size_t count);
// Writes out what is gathered; false when a write of the file has failed.
bool WriteGathered(int fd);
// Removes the older files that committed files replaced in folder, which wait under temporary
// names until then, and forgets what is known of folder. Called before a folder's handle closes.
void ForgetFolder(int folder);
// Keeps errno as the reason why the latest file or folder to write into could not be made or
// opened (CreateFailureReason tells it), or forgets it when it could.
int NotedCreate(int result);

} // namespace win::posix
