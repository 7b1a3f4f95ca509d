// Runs the real decoder over a stream held in memory or in a real file, and watches the local heap
// through the platform's seam (the blocks of the Huffman tables).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvel_test {

// What LocalAlloc and LocalFree have done since the process started.
struct LocalHeap {
    long liveBlocks = 0;      // blocks handed out and not yet freed
    unsigned allocations = 0; // blocks handed out
};
extern LocalHeap heap;

struct Decoded {
    int result = -1;
    int abortCode = 0; // the code of an abort that ended the decoding, 0 when it returned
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
