/*
 * Runs the program's inflate code on a raw deflate stream and hands back its result, its abort
 * code and the bytes it put out. One path decodes straight from memory, the other from a temporary
 * file read through the program's own input buffering; both set up the shared buffers first and
 * decode inside an abort frame. They work on the program's global state, so decodes can't overlap.
 */
#include "decoder_harness.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "archive/buffered_io.h"
#include "archive/local_header.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "startup/abort.h"
#include "startup/buffers.h"
#include "startup/crc32.h"
#include "startup/self_check.h"

namespace tarvel_test {

LocalHeap heap;

namespace {

// A positive change is an allocation, a negative one a release, so liveBlocks returns to its
// earlier value once a decode has freed its tables.
void CountLocalBlock(int change) {
    heap.liveBlocks += change;
    if (change > 0) ++heap.allocations;
}

// From before the first test, so that every block a test sees was counted.
[[maybe_unused]] const bool heapWatched = (win::testing::WatchLocalBlocks(CountLocalBlock), true);

} // namespace

// The window doubles as the mark that set-up is done; table and buffers then serve later decodes.
void PrepareDecoder() {
    if (sfx::slidingWindow != nullptr) return;
    sfx::BuildCrc32Table();
    ASSERT_TRUE(sfx::AllocateBuffers());
}

Decoded DecodeInMemory(const std::vector<uint8_t>& stream, size_t capacity) {
    return DecodeInMemory(stream.data(), stream.size(), capacity);
}

// The size must fit in 16 bits. After an abort, inflated keeps its zeros, so the output comes back
// empty.
Decoded DecodeInMemory(const uint8_t* stream, size_t size, size_t capacity) {
    PrepareDecoder();
    EXPECT_LE(size, 0xFFFFu);
    Decoded decoded;
    decoded.output.resize(capacity);
    sfx::MemoryInflation inflated{};
    decoded.abortCode = sfx::WithAbortFrame([&] {
        inflated = sfx::InflateInMemory(stream, static_cast<uint16_t>(size), decoded.output.data(),
                                        static_cast<unsigned>(capacity));
    });
    decoded.result = inflated.result;
    decoded.output.resize(inflated.produced);
    return decoded;
}

Decoded DecodeFromFile(const std::vector<uint8_t>& stream, size_t capacity) {
    PrepareDecoder();
    char path[] = "/tmp/tarvel-inflate-XXXXXX";
    int descriptor = mkstemp(path);
    EXPECT_GE(descriptor, 0);
    FILE* file = fdopen(descriptor, "wb");
    fwrite(stream.data(), 1, stream.size(), file);
    fclose(file);
    sfx::selfFile = win::_lopen(path, win::OF_READ);
    EXPECT_GT(sfx::selfFile, 0);
    // Input through FillInput, within the budget; output in memory mode.
    sfx::inputBudget = static_cast<uint32_t>(stream.size());
    // A count left by an earlier decode would have old bytes read ahead of this stream.
    sfx::inputLeft = 0;
    Decoded decoded;
    decoded.output.resize(capacity);
    sfx::outputPos = decoded.output.data();
    sfx::outputEnd = decoded.output.data() + capacity;
    sfx::outputCount = 0;
    sfx::MemoryOutputMode = 1;
    decoded.abortCode = sfx::WithAbortFrame([&] { decoded.result = sfx::Inflate(); });
    // Reset after an abort too, or later decodes would still write to memory.
    sfx::MemoryOutputMode = 0;
    // The length is how far outputPos moved, so output made before an abort is kept.
    decoded.output.resize(static_cast<size_t>(sfx::outputPos - decoded.output.data()));
    win::_lclose(sfx::selfFile);
    sfx::selfFile = 0;
    unlink(path);
    return decoded;
}

std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> packed(compressBound(data.size()));
    z_stream z{};
    // Negative window bits give a bare stream, without zlib's header and checksum.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
    return packed;
}

} // namespace tarvel_test
