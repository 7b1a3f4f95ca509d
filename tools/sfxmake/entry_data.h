// The data of the entries: files compressed (or stored where DEFLATE does not make them smaller)
// and the compressed data of an input archive's entries copied unchanged.
//
// A file is compressed in pieces that threads take on side by side: a file of up to
// wholeFileLimit bytes is one piece, compressed whole with libdeflate; a larger one is cut into
// blocks of kBlockSize bytes, each compressed by zlib with the 32 KiB in front of it as its
// dictionary and ended on a byte boundary (a sync flush), so that the blocks laid end to end are
// one DEFLATE stream. The pieces depend on the file alone, never on the number of threads, so
// every build of the same inputs writes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    // search harder for a few per cent at a third of the speed or less. zlib, for the blocks of
    // large files, takes it up to 9.
    int level = 9;
    // Files up to this size are compressed whole with libdeflate; larger ones in blocks.
    uint64_t wholeFileLimit = 64u << 20;
    // Threads that compress (and decode, to check an input archive); 0: one per processor.
    unsigned threads = 0;
};

constexpr uint64_t kBlockSize = 1u << 20;

// One piece of a file to compress.
struct FilePiece {
    size_t file = 0;     // which file of the list
    uint64_t offset = 0; // where the piece starts in the file
    uint64_t length = 0; // its bytes; the last piece of a file reads on to the file's end
    bool whole = false;  // the whole file, for libdeflate
    bool first = false;
    bool last = false;
};

struct CompressedPiece {
    std::vector<uint8_t> bytes;
    uint16_t method = 8; // a whole file that DEFLATE does not make smaller comes back stored (0)
    uint32_t crc = 0;    // of the piece's bytes as read
    uint64_t size = 0;   // bytes read
    // For a block: the dictionary it was compressed with, and its own last 32 KiB, so that the
    // writer can tell that the file did not change between the reads of neighbouring blocks.
    std::vector<uint8_t> dictionary;
    std::vector<uint8_t> tail;
};

// The pieces of files of the given sizes (as planned), in file order.
std::vector<FilePiece> PlanPieces(const std::vector<uint64_t>& sizes,
                                  const CompressionOptions& options);

// Reads and compresses one piece; safe to run on several threads at once. Throws a BuildError
// when the file cannot be read, has shrunk, or has grown by more than a block, or past 4 GiB - 2
// bytes where it was planned smaller.
CompressedPiece CompressPiece(const std::string& path, const FilePiece& piece,
                              const CompressionOptions& options);

// Writes the first size bytes of the file at the output's position, stored, and checks that they
// are those whose CRC-32 was taken while compressing (crc).
void StoreFile(const std::string& path, uint64_t size, uint32_t crc, OutputFile& out);

// Copies count bytes from offset in the input to the output's position.
void CopyData(const InputFile& in, uint64_t offset, uint64_t count, OutputFile& out,
              Progress* progress);

} // namespace sfxmake
