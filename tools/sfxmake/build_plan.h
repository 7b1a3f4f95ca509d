// The first step of a build: the program loaded, the settings packed and every input read and
// checked, so that whatever can be refused is refused before the output exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/sfxmake/build_settings.h"
#include "tools/sfxmake/file_inputs.h"
#include "tools/sfxmake/input_archive.h"
#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/program_kind.h"

namespace sfxmake {

// The program as built, with its record located and not yet filled in.
struct ProgramImage {
    std::vector<uint8_t> bytes;
    size_t record = 0;
    ProgramKind kind = ProgramKind::kLinux;
};

struct BuildPlan {
    ProgramImage program;
    std::vector<uint8_t> configBlock; // packed; empty for no block
    // One input archive whose entries are taken over, or the files and folders to zip.
    std::unique_ptr<InputFile> archiveFile;
    InputArchive archive;
    std::vector<FileInput> files;
    uint64_t dataBytes = 0; // what the write step reads, for progress
};

// True when the inputs are one ZIP archive to take over rather than files to zip: a single input
// whose name ends in ".zip" (in any case) and that is not a folder.
bool IsArchiveInput(const std::vector<std::string>& inputs);

// Throws a BuildError for the first thing that cannot be built; tells settings.warn what can be
// built but may surprise.
BuildPlan PlanBuild(const BuildSettings& settings);

} // namespace sfxmake
