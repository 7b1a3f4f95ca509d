// Whether the program can make every entry of an archive under its name: the names one at a
// time, then the names together. The program takes '/' and '\' as separators, drops empty
// components (leading and doubled separators) and leaves '.' components to the system, so
// "a//b", "/a/b" and "a/./b" all make the file a/b.
#pragma once

#include <string>
#include <vector>

#include "tools/sfxmake/program_kind.h"

namespace sfxmake {

// Why an entry name cannot be extracted as it stands, or empty when it can. The program passes
// over names with a ".." component and cannot tell an empty name from none; a zero byte would
// cut the name short; a file name whose last component is "." names the folder it stands in.
std::string NameProblem(const std::string& name);

// Why a name is too long for the kind of program, or empty: the Linux program writes paths of up
// to 4095 bytes (PATH_MAX less its terminator) whose components hold up to 255 bytes (NAME_MAX);
// the Windows program paths of up to 32762 bytes (the \\?\ form's limit) whose components hold
// up to 255 UTF-16 units. The name alone must fit; the folder the person chooses comes on top
// when the file runs.
std::string NameLengthProblem(const std::string& name, ProgramKind kind);

// The first pair of names that the program cannot make side by side, as a sentence, or empty: a
// file that another entry needs as a folder (lnk and lnk/x; a/b and a/b/), or two entries that
// make the same file.
std::string NameConflict(const std::vector<std::string>& names);

// The path that the Windows program writes for a name, when it mends a component that Windows
// cannot hold (platform/common/windows_names.h); empty when it writes the name as it stands.
std::string WindowsMendedPath(const std::string& name);

// The first two file names that differ only in case (for Windows: that make one file there, whose
// names do not tell upper from lower case, nor a name from its mended form), as a sentence that
// names both; empty when there are none. Two entries of one spelling are NameConflict's.
std::string CasePair(const std::vector<std::string>& names, ProgramKind kind);

} // namespace sfxmake
