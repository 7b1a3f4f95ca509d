// Runs the real decoder over a stream held in memory or in a real file, and records what passes
// through the platform on the way (window hand-overs, heap blocks, message boxes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvel_test {

// Filled by pass-through wrappers around the real functions (linked with --wrap).
struct DecoderTrace {
    std::vector<unsigned> flushes;     // every FlushWindow count, in order
    long liveBlocks = 0;               // LocalAlloc blocks not yet freed
    unsigned allocations = 0;          // LocalAlloc calls
    std::vector<std::string> boxTexts; // every MessageBox text
};
extern DecoderTrace trace;

struct Decoded {
    int result = -1;
    std::vector<uint8_t> output;
};

// Allocates the window and the I/O blocks as start-up does, once per process.
void PrepareDecoder();
// Decodes stream (at most 65535 bytes) in memory mode into an area of capacity bytes.
Decoded DecodeInMemory(const std::vector<uint8_t>& stream, size_t capacity = 1 << 20);
// The same for the size bytes at stream, where they lie.
Decoded DecodeInMemory(const uint8_t* stream, size_t size, size_t capacity = 1 << 20);
// Decodes stream read from a real file through FillInput, output in memory mode.
Decoded DecodeFromFile(const std::vector<uint8_t>& stream, size_t capacity);
// data as one raw DEFLATE stream, made by zlib at level 9.
std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& data);

} // namespace tarvel_test
