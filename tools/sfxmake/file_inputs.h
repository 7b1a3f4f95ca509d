// Files and folders that the builder zips itself: the walk over them, done in full before anything
// is written, so that every file that cannot be represented is refused up front.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tools/sfxmake/archive_entry.h"

namespace sfxmake {

struct FileInput {
    ArchiveEntry entry; // name, date and time, attributes; method, CRC and sizes come when zipped
    std::string path;   // empty for a folder entry
    uint64_t size = 0;
};

// Each INPUT that is a file becomes an entry under its own name; each that is a folder gives its
// contents, named relative to it with '/' separators, with an entry for every folder inside it.
// Names are sorted within each folder. Throws a BuildError for a file of 4 GiB or more, a file that
// is neither a regular file nor a folder, a name the extractor cannot take, two inputs that give
// the same name, or more than 65535 entries.
std::vector<FileInput> PlanFileInputs(const std::vector<std::string>& inputs);

// The MS-DOS packed date and time of a moment in local time, clamped to 1980..2107.
struct DosTime {
    uint16_t date;
    uint16_t time;
};
DosTime ToDosTime(time_t moment);

} // namespace sfxmake
