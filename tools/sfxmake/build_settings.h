// What one build is asked to make: the output, the program it starts from, the inputs and the
// settings that travel in the file.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/config_block.h"
#include "tools/sfxmake/entry_data.h"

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
    bool use3dControls = true; // --plain turns the 3D look off
    bool endRecordProbe = true;
    CompressionOptions compression;
    Progress* progress = nullptr;
    // Replace an existing output even when it is not a self-extracting file.
    bool force = false;
    // SOURCE_DATE_EPOCH: build reproducibly, no date later than this (see reproducible.h).
    std::optional<time_t> sourceDateEpoch;
    // Told each warning (a sentence) before anything is written; only the size of a Windows file,
    // known once it is written, comes after.
    std::function<void(const std::string&)> warn;
};

} // namespace sfxmake
