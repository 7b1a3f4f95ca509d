// Files and folders that the builder zips itself: the walk over them, done in full before anything
// is written, so that every file that cannot be represented is refused up front.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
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
// Names are sorted within each folder, byte by byte. Each file records its permission bits
// (unix_mode.h). Throws a BuildError for a file that is neither a regular file nor a folder, a
// name the extractor cannot take, two inputs that give the same name, or more entries than the
// program counts (archive_writer.h). With sourceDateEpoch, dates are clamped to it and taken in
// UTC and modes reduced to 0644 and 0755 (reproducible.h). The output, where a folder holds it, is
// left out; warn hears of names that are stored without the UTF-8 mark.
std::vector<FileInput> PlanFileInputs(const std::vector<std::string>& inputs,
                                      std::optional<time_t> sourceDateEpoch = std::nullopt,
                                      const std::string& output = "",
                                      const std::function<void(const std::string&)>& warn = {});

} // namespace sfxmake
