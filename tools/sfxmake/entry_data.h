// The data of the entries: files compressed (or stored where DEFLATE does not make them smaller)
// and the compressed data of an input archive's entries copied unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "tools/sfxmake/archive_entry.h"
#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/output_file.h"

namespace sfxmake {

// Told of every input byte taken in, for a progress display.
class Progress {
  public:
    virtual ~Progress() = default;
    // Called once before the first byte, with the number of bytes to come.
    virtual void Begin(uint64_t total) = 0;
    virtual void Advance(uint64_t bytes) = 0;
    virtual void End() = 0;
};

struct CompressionOptions {
    // libdeflate's scale, 1 to 12. At 9 it is faster than zip -9 and a little smaller; 10 to 12
    // search harder for a few per cent at a third of the speed or less.
    int level = 9;
    // Files up to this size are compressed whole with libdeflate; larger ones are streamed
    // through zlib so that memory stays bounded.
    uint64_t wholeFileLimit = 64u << 20;
};

// Reads the file at path, writes its data at the output's position and fills in the entry's
// method, CRC-32 and sizes. Throws a BuildError when it cannot be read or has grown to 4 GiB.
void WriteFileData(const std::string& path, OutputFile& out, ArchiveEntry& entry,
                   const CompressionOptions& options, Progress* progress);

// Copies count bytes from offset in the input to the output's position.
void CopyData(const InputFile& in, uint64_t offset, uint64_t count, OutputFile& out,
              Progress* progress);

} // namespace sfxmake
