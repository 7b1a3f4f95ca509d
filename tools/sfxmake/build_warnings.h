// What the builder warns about before it writes: what the built file would do otherwise than its
// maker may expect, though it can be built.
#pragma once

#include <string>
#include <vector>

#include "tools/sfxmake/program_kind.h"

namespace sfxmake {

// What the warnings need to know of an entry.
struct EntryFacts {
    std::string name;
    bool folder = false;
    bool executable = false;    // its recorded mode gives its owner the execute bit
    bool symbolicLink = false;  // the input archive marks it as a link
    bool falseUtf8Mark = false; // marked as UTF-8, and its name is not
};

// One sentence per warning, in entry order, then the command's: a symbolic link (written as a
// plain file that holds the link's target), a name with control characters (written as '_'), a
// name marked as UTF-8 that is not (which some readers refuse the archive over), for
// Windows a name that Windows cannot hold (written under its mended name), a
// command whose first word names a file of the archive that cannot run as it is on Linux (where
// files run only with their execute bit, and a bare name is looked up in PATH alone; Windows
// looks in the current folder and needs no such bit).
std::vector<std::string> BuildWarnings(const std::vector<EntryFacts>& entries,
                                       const std::string& command, ProgramKind kind);

// The first word of a command as the program splits it: blanks separate words, double quotes
// group ("" in a quoted run is one quote).
std::string FirstWord(const std::string& command, size_t* end = nullptr);

} // namespace sfxmake
