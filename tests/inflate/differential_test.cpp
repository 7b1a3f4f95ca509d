// Streams that zlib makes, at every level and strategy and with flushes in the middle (which put
// empty stored blocks after Huffman blocks), decode to exactly the bytes they were made from.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "decoder_harness.h"
#include "support/files.h"

namespace {

enum class Flush { kNone, kSync, kFull };

// Raw DEFLATE from zlib; with a flush mode, flushes every 10000 input bytes.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int level, int strategy,
                              Flush flush) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, data.size()) + 1024 + data.size() / 100);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    size_t at = 0;
    const size_t step = flush == Flush::kNone ? data.size() : 10000;
    do {
        size_t piece = std::min(step, data.size() - at);
        z.next_in = const_cast<Bytef*>(data.data() + at);
        z.avail_in = static_cast<uInt>(piece);
        at += piece;
        int mode = at == data.size()       ? Z_FINISH
                   : flush == Flush::kSync ? Z_SYNC_FLUSH
                                           : Z_FULL_FLUSH;
        int status = deflate(&z, mode);
        EXPECT_EQ(status, mode == Z_FINISH ? Z_STREAM_END : Z_OK);
    } while (at < data.size());
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The bytes of files, one after the other, until there are at least size of them. A file that is
// missing or empty fails the test: the sample would shrink without it.
void Concatenate(const std::vector<std::string>& paths, size_t size, std::vector<uint8_t>& data) {
    std::vector<std::vector<uint8_t>> files;
    for (const std::string& path : paths) {
        files.push_back(tarvel_test::ReadBytes(path));
        ASSERT_FALSE(files.back().empty()) << path << " is missing or empty";
    }
    while (data.size() < size)
        for (const std::vector<uint8_t>& file : files)
            data.insert(data.end(), file.begin(), file.end());
}

// Exactly size bytes of a kind of data.
void Sample(const std::string& kind, size_t size, std::vector<uint8_t>& data) {
    data.clear();
    if (kind == "random") {
        std::mt19937 random(size);
        data.resize(size);
        for (auto& byte : data)
            byte = static_cast<uint8_t>(random());
    } else if (kind == "text") {
        const std::string source = TARVEL_SOURCE_DIR;
        ASSERT_NO_FATAL_FAILURE(
            Concatenate({source + "/inflate/inflate_codes.cpp",
                         source + "/inflate/huffman_table.cpp", source + "/archive/buffered_io.cpp",
                         source + "/tests/inflate/inflate_test.cpp", source + "/README.md"},
                        size, data));
    } else if (kind == "binary") {
        ASSERT_NO_FATAL_FAILURE(
            Concatenate({"/proc/self/exe", "/bin/sh", "/usr/bin/ls"}, size, data));
    } else { // runs: long and short runs of one byte, with a few literals between
        std::mt19937 random(7);
        while (data.size() < size) {
            size_t run = random() % 4 == 0 ? random() % 2000 : random() % 12;
            data.insert(data.end(), run, static_cast<uint8_t>(random() % 3));
            data.push_back(static_cast<uint8_t>(random()));
        }
    }
    data.resize(size);
}

void ExpectRoundTrip(const std::vector<uint8_t>& data, const std::vector<uint8_t>& stream) {
    tarvel_test::Decoded decoded = stream.size() <= 0xFFFF
                                       ? tarvel_test::DecodeInMemory(stream, data.size() + 1)
                                       : tarvel_test::DecodeFromFile(stream, data.size() + 1);
    ASSERT_EQ(decoded.result, 0);
    ASSERT_EQ(decoded.output.size(), data.size());
    ASSERT_TRUE(decoded.output == data) << "output differs";
}

const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};

class Differential : public testing::TestWithParam<const char*> {};

TEST_P(Differential, EveryLevelStrategyAndFlush) {
    for (size_t size : {0u, 1u, 32767u, 32768u, 32769u, 70000u}) {
        std::vector<uint8_t> data;
        ASSERT_NO_FATAL_FAILURE(Sample(GetParam(), size, data));
        for (int level = 0; level <= 9; ++level)
            for (int strategy : kStrategies)
                for (Flush flush : {Flush::kNone, Flush::kSync, Flush::kFull}) {
                    SCOPED_TRACE(testing::Message()
                                 << "size " << size << " level " << level << " strategy "
                                 << strategy << " flush " << static_cast<int>(flush));
                    ExpectRoundTrip(data, Compress(data, level, strategy, flush));
                    if (HasFatalFailure()) return;
                }
    }
}

TEST_P(Differential, SeveralMegabytes) {
    std::vector<uint8_t> data;
    ASSERT_NO_FATAL_FAILURE(Sample(GetParam(), 3 << 20, data));
    for (int level : {0, 1, 6, 9})
        for (int strategy : kStrategies) {
            SCOPED_TRACE(testing::Message() << "level " << level << " strategy " << strategy);
            ExpectRoundTrip(
                data, Compress(data, level, strategy, level == 6 ? Flush::kSync : Flush::kNone));
            if (HasFatalFailure()) return;
        }
}

INSTANTIATE_TEST_SUITE_P(Data, Differential, testing::Values("random", "text", "binary", "runs"));

} // namespace
