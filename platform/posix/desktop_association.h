// The desktop's default application for ZIP files, in the form of a WIN.INI association line.
#pragma once

#include <cstddef>

namespace win::posix {

// The default application for application/zip by the XDG MIME associations (mimeapps.list, then
// the caches of installed applications), as "PROGRAM" or "PROGRAM ARGUMENTS": the first word
// of the application's Exec line, unquoted, then the rest of that line. An application whose
// program holds a blank cannot be put in that form and counts as none. Returns whether one was
// found; line holds at most bound - 1 characters.
bool DesktopZipAssociation(char* line, size_t bound);

} // namespace win::posix
