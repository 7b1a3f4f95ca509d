// Writes a self-extracting file in three steps: plan (every input read and checked, see
// build_plan.h), write (the program as built, the packed configuration block, the archive with
// every offset counted from the start of the file) and seal (the record's fields, then last its
// stubCrc). The output appears whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/sfxmake/build_plan.h"
#include "tools/sfxmake/build_settings.h"
#include "tools/sfxmake/sfx_record.h"

namespace sfxmake {

struct BuildResult {
    RecordFields record;
    uint64_t entries = 0;
    uint64_t fileSize = 0;
};

BuildResult BuildSelfExtractor(const BuildSettings& settings);

} // namespace sfxmake
