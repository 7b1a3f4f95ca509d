// The full check of a self-extracting file, as --test runs it.
#pragma once

#include <cstdint>
#include <ostream>

#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/sfx_inspect.h"

namespace sfxmake {

struct TestOptions {
    // Deflated entries up to this size are decoded whole with libdeflate; larger ones are
    // streamed through zlib so that memory stays bounded.
    uint64_t wholeEntryLimit = 256u << 20;
    // Threads that decode the entries; 0: one per processor.
    unsigned threads = 0;
};

// Checks the stub's CRC-32, the configuration block, the end record, the walk, the central
// directory and every entry's data against its CRC-32; prints one line per finding. True when
// everything passes.
bool TestSelfExtractor(const InputFile& file, const Inspection& inspection, std::ostream& out,
                       const TestOptions& options = {});

} // namespace sfxmake
