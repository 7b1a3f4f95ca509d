// Writes a self-extracting file: the program as built, the packed configuration block, the archive
// with every offset counted from the start of the file, then the record's fields and last its
// stubCrc. Everything is checked before the output is opened; the output appears whole or not at
// all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/config_block.h"
#include "tools/sfxmake/entry_data.h"
#include "tools/sfxmake/sfx_record.h"

namespace sfxmake {

struct BuildSettings {
    std::string output;
    std::string program;
    // One ZIP archive (see IsArchiveInput), or files and folders to zip.
    std::vector<std::string> inputs;
    // Packed into the configuration block; with all three empty the file has no block.
    tarvel::ConfigSettings config;
    // Further files read for the settings (a start-up message file); the output must not replace
    // them.
    std::vector<std::string> settingFiles;
    bool use3dControls = false;
    bool endRecordProbe = true;
    CompressionOptions compression;
    Progress* progress = nullptr;
};

struct BuildResult {
    RecordFields record;
    size_t entries = 0;
    uint64_t fileSize = 0;
};

// True when the inputs are one ZIP archive to take over rather than files to zip: a single input
// whose name ends in ".zip" (in any case) and that is not a folder.
bool IsArchiveInput(const std::vector<std::string>& inputs);

BuildResult BuildSelfExtractor(const BuildSettings& settings);

} // namespace sfxmake
