// Packing and reading the configuration block that the builder writes between the program and
// the archive: the Unzip To folder, the command to run after unzipping and the start-up message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvel {

struct ConfigSettings {
    std::string unzipToFolder;     // empty: the program proposes a folder of its own
    std::string afterUnzipCommand; // empty: no run-after step
    std::string startupMessage;    // empty: no box before the dialog
};

// The strings are taken as given; the program reads the folder and the command in its OEM
// character set, where '\' and '/' both separate folders.
//
// Packs settings into block (one raw DEFLATE stream, the reserved string empty) and returns an
// empty string. A value that the program cannot hold leaves block alone and returns a sentence
// that names the value and says by how much it is too long.
std::string PackConfigBlock(const ConfigSettings& settings, std::vector<uint8_t>& block);

// Reads a packed block back into settings and returns an empty string, or returns what is wrong
// with it (it does not unpack, it is too long, or it lacks one of its four strings).
std::string ReadConfigBlock(const std::vector<uint8_t>& block, ConfigSettings& settings);

} // namespace tarvel
