// The decoder on hand-built streams: block kinds and their faults, the window rule and its
// hand-overs, copies around the window's end, and what carries from one stream to the next.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/local_header.h"
#include "decoder_harness.h"
#include "deflate_writer.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "support/test_screen.h"

using namespace sfx;
using tarvel_test::CodeSet;
using tarvel_test::DecodeInMemory;
using tarvel_test::DeflateWriter;
using tarvel_test::heap;

namespace {

using Sequence = std::vector<std::pair<unsigned, unsigned>>;

// A complete code-length code over all 19 symbols: 0..12 get 4 bits, 13..18 get 5.
std::vector<unsigned> AllCodeLengthSymbols() {
    std::vector<unsigned> lengths(19, 4);
    for (unsigned s = 13; s < 19; ++s)
        lengths[s] = 5;
    return lengths;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> Pattern(size_t size, unsigned seed = 1) {
    std::vector<uint8_t> data(size);
    uint32_t x = seed;
    for (auto& byte : data) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(x >> 16);
    }
    return data;
}

// Stored blocks of at most 65535 bytes carrying data; the last is final when final is set.
DeflateWriter& StoredBlocks(DeflateWriter& writer, const std::vector<uint8_t>& data, bool final) {
    size_t at = 0;
    do {
        size_t piece = std::min<size_t>(data.size() - at, 65535);
        writer.StoredBlock(
            final && at + piece == data.size(),
            {data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + piece)});
        at += piece;
    } while (at < data.size());
    return writer;
}

// Literal/length code of 259 symbols where 'A', 256, 257 and 258 have two bits each, and the
// code-length sequence that describes it followed by distanceLengths; the last four lengths are
// written by one repeat (16) that runs from the literal/length group into the distance group.
DeflateWriter DynamicWithCrossingRepeat(unsigned distanceCount, unsigned repeatExtra) {
    DeflateWriter writer;
    Sequence sequence = {
        {16, 3},           // first symbol a repeat: six copies of length 0, symbols 0..5
        {18, 48},          // 59 zeros, symbols 6..64
        {2, 0},            // 'A'
        {18, 127},         // 138 zeros, 66..203
        {18, 41},          // 52 zeros, 204..255
        {2, 0},            // end of block
        {16, repeatExtra}, // 257, 258 and then the distance lengths
    };
    writer.DynamicHeader(true, 259, distanceCount, AllCodeLengthSymbols(), sequence);
    return writer;
}

} // namespace

TEST(Inflate, StreamsAndTheirFaults) {
    tarvel_test::PrepareDecoder();
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        InflateResult result;
        std::string output;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"last stored block of length 0", {0x01, 0x00, 0x00, 0xFF, 0xFF}, kInflateOk, ""});
    cases.push_back({"last fixed block holding only end of block", {0x03, 0x00}, kInflateOk, ""});
    cases.push_back({"stored block", DeflateWriter().StoredBlock(true, Bytes("stored")).Finish(),
                     kInflateOk, "stored"});
    cases.push_back({"NLEN not the complement of LEN",
                     DeflateWriter().StoredBlock(true, Bytes("abc"), 0xFFFC ^ 1).Finish(),
                     kInflateDataError, ""});
    cases.push_back({"block type 3", DeflateWriter().BlockHeader(true, 3).Bits(0, 13).Finish(),
                     kInflateBadBlock, ""});
    cases.push_back({"fixed literal/length symbol 286",
                     DeflateWriter()
                         .BlockHeader(true, 1)
                         .FixedLiteral('x')
                         .FixedLiteral(286)
                         .Bits(0, 16)
                         .Finish(),
                     kInflateDataError, ""});
    cases.push_back({"fixed literal/length symbol 287",
                     DeflateWriter().BlockHeader(true, 1).FixedLiteral(287).Bits(0, 16).Finish(),
                     kInflateDataError, ""});
    for (unsigned symbol : {30u, 31u}) {
        cases.push_back({symbol == 30 ? "fixed distance code 30" : "fixed distance code 31",
                         DeflateWriter()
                             .BlockHeader(true, 1)
                             .FixedLiteral('x')
                             .FixedLiteral(257) // length 3
                             .FixedDistanceSymbol(symbol)
                             .Bits(0, 16)
                             .Finish(),
                         kInflateDataError, ""});
    }
    for (unsigned hlit : {30u, 31u})
        cases.push_back({"HLIT above range",
                         DeflateWriter().BlockHeader(true, 2).Bits(hlit, 5).Bits(0, 30).Finish(),
                         kInflateDataError, ""});
    for (unsigned hdist : {30u, 31u})
        cases.push_back(
            {"HDIST above range",
             DeflateWriter().BlockHeader(true, 2).Bits(0, 5).Bits(hdist, 5).Bits(0, 30).Finish(),
             kInflateDataError, ""});
    {
        DeflateWriter w = DynamicWithCrossingRepeat(4, 3); // six repeats fill 257..262 exactly
        std::vector<unsigned> lit(259, 0);
        lit['A'] = lit[256] = lit[257] = lit[258] = 2;
        CodeSet litCode(lit);
        CodeSet distCode({2, 2, 2, 2});
        w.Symbol(litCode, 'A').Symbol(litCode, 257).Distance(distCode, 1).Symbol(litCode, 256);
        cases.push_back(
            {"repeat from literal/length into distance lengths", w.Finish(), kInflateOk, "AAAA"});
    }
    cases.push_back({"repeat past the last distance length",
                     DynamicWithCrossingRepeat(3, 3).Bits(0, 16).Finish(), kInflateDataError, ""});
    {
        // Literals 'a' and 'b', end of block and length symbol 257 with two bits each, and one
        // distance code of distanceBits bits.
        for (unsigned distanceBits : {1u, 2u}) {
            DeflateWriter w;
            std::vector<unsigned> lit(258, 0);
            lit['a'] = lit['b'] = lit[256] = lit[257] = 2;
            Sequence sequence = {{18, 86}, {2, 0}, {2, 0}, {18, 127},
                                 {18, 8},  {2, 0}, {2, 0}, {distanceBits, 0}};
            w.DynamicHeader(true, 258, 1, AllCodeLengthSymbols(), sequence);
            CodeSet litCode(lit);
            CodeSet distCode({distanceBits});
            w.Symbol(litCode, 'a')
                .Symbol(litCode, 'b')
                .Symbol(litCode, 257)
                .Distance(distCode, 1)
                .Symbol(litCode, 256);
            if (distanceBits == 1)
                cases.push_back({"single one-bit distance code", w.Finish(), kInflateOk, "abbbb"});
            else
                cases.push_back({"single two-bit distance code", w.Bits(0, 16).Finish(),
                                 kInflateDataError, ""});
        }
    }
    {
        // No distance lengths at all: literals decode, a length has nothing to take its distance
        // from and is a data error.
        std::vector<unsigned> lit(258, 0);
        lit['a'] = lit['b'] = lit[256] = lit[257] = 2;
        CodeSet litCode(lit);
        Sequence sequence = {{18, 86}, {2, 0}, {2, 0}, {18, 127}, {18, 8}, {2, 0}, {2, 0}, {0, 0}};
        DeflateWriter literalsOnly;
        literalsOnly.DynamicHeader(true, 258, 1, AllCodeLengthSymbols(), sequence)
            .Symbol(litCode, 'b')
            .Symbol(litCode, 'a')
            .Symbol(litCode, 256);
        cases.push_back(
            {"no distance codes, only literals", literalsOnly.Finish(), kInflateOk, "ba"});
        DeflateWriter withLength;
        withLength.DynamicHeader(true, 258, 1, AllCodeLengthSymbols(), sequence)
            .Symbol(litCode, 'b')
            .Symbol(litCode, 257)
            .Bits(0, 16);
        cases.push_back(
            {"a length with no distance code", withLength.Finish(), kInflateDataError, ""});
    }
    {
        // The code-length code is a single one-bit code (symbol 18); the free pattern, a 1 bit,
        // appears where a code-length symbol is expected.
        std::vector<unsigned> codeLengths(19, 0);
        codeLengths[18] = 1;
        DeflateWriter w;
        w.DynamicHeader(true, 257, 1, codeLengths, {{18, 127}}).Bits(1, 1).Bits(0, 16);
        cases.push_back(
            {"invalid entry while reading code lengths", w.Finish(), kInflateDataError, ""});
        DeflateWriter none;
        none.DynamicHeader(true, 257, 1, std::vector<unsigned>(19, 0), {}).Bits(0, 24);
        cases.push_back({"no code-length code at all", none.Finish(), kInflateDataError, ""});
    }
    cases.push_back({"no input at all", {}, kInflateDataError, ""});
    cases.push_back(
        {"fixed block without its end",
         DeflateWriter().BlockHeader(true, 1).FixedLiteral('a').FixedLiteral('b').Finish(),
         kInflateDataError, ""});
    {
        std::vector<uint8_t> cut = DeflateWriter().StoredBlock(true, Bytes("0123456789")).Finish();
        cut.erase(cut.end() - 3, cut.end());
        cases.push_back({"stored block cut short", cut, kInflateDataError, ""});
    }
    cases.push_back({"non-final block and nothing after it",
                     DeflateWriter().StoredBlock(false, Bytes("x")).Finish(), kInflateDataError,
                     ""});

    // What was handed on is the output; after a success the last hand-over was the whole
    // output, which windowPos still counts.
    const long blocksBefore = heap.liveBlocks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tarvel_test::Decoded decoded = DecodeInMemory(c.stream);
        EXPECT_EQ(decoded.result, c.result);
        EXPECT_EQ(std::string(decoded.output.begin(), decoded.output.end()), c.output);
        if (c.result == kInflateOk) {
            EXPECT_EQ(windowPos, c.output.size());
        }
        EXPECT_EQ(heap.liveBlocks, blocksBefore) << "tables released";
    }
}

TEST(Inflate, HeaderOutOfRangeBuildsNoTable) {
    tarvel_test::PrepareDecoder();
    unsigned before = heap.allocations;
    EXPECT_EQ(DecodeInMemory(DeflateWriter().BlockHeader(true, 2).Bits(30, 5).Bits(0, 30).Finish())
                  .result,
              kInflateDataError);
    EXPECT_EQ(heap.allocations, before);
}

// Every byte reaches the output, and what the last hand-over took (windowPos at the end) is what
// followed the last full window.
TEST(Inflate, WindowHandedOnWhenFullAndAtTheEnd) {
    struct Case {
        size_t size;
        unsigned lastHandOver;
    };
    const Case cases[] = {
        {32768, 0},
        {70000, 4464},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> data = Pattern(c.size);
        DeflateWriter writer;
        tarvel_test::Decoded decoded =
            tarvel_test::DecodeFromFile(StoredBlocks(writer, data, true).Finish(), 1 << 20);
        EXPECT_EQ(decoded.result, kInflateOk);
        EXPECT_EQ(decoded.output, data);
        EXPECT_EQ(windowPos, c.lastHandOver);
    }
}

TEST(Inflate, FailureLeavesTheCurrentWindowUndelivered) {
    std::vector<uint8_t> data = Pattern(40000);
    DeflateWriter writer;
    StoredBlocks(writer, data, false).StoredBlock(true, Bytes("abc"), 0x1234);
    tarvel_test::Decoded decoded = DecodeInMemory(writer.Finish());
    EXPECT_EQ(decoded.result, kInflateDataError);
    EXPECT_EQ(decoded.output, std::vector<uint8_t>(data.begin(), data.begin() + 32768));
}

TEST(Inflate, StoredBlockAfterHuffmanBlockUsesTheBytesReadAhead) {
    // The fixed block's look-ahead has pulled LEN, NLEN and some data into the bit buffer when the
    // stored block starts; only the partial byte may be dropped.
    for (size_t storedSize : {0u, 3u, 20u, 3000u}) {
        SCOPED_TRACE(storedSize);
        std::vector<uint8_t> stored = Pattern(storedSize, 7);
        DeflateWriter w;
        w.BlockHeader(false, 1).FixedLiteral('a').FixedLiteral('b').FixedLiteral(256);
        w.StoredBlock(false, stored);
        w.BlockHeader(true, 1).FixedLiteral('z').FixedLiteral(256);
        std::vector<uint8_t> expected = Bytes("ab");
        expected.insert(expected.end(), stored.begin(), stored.end());
        expected.push_back('z');
        tarvel_test::Decoded decoded = DecodeInMemory(w.Finish());
        EXPECT_EQ(decoded.result, kInflateOk);
        EXPECT_EQ(decoded.output, expected);
    }
}

// The fast steps load the input eight bytes at a time and must leave its last bytes to the steps
// that test every byte. Each stream here ends right before an inaccessible page, so that a read
// past its end faults: a block that starts with few bits in hand, behind an empty stored block
// and at each alignment that the block before gives it, takes two literals and a copy; a last
// block of literals puts the stream's end at each place that those fast steps may reach.
TEST(Inflate, InputIsNeverReadPastItsEnd) {
    long page = sysconf(_SC_PAGESIZE);
    auto* area = static_cast<uint8_t*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(area + page, page, PROT_NONE), 0);
    for (unsigned wide = 0; wide < 8; ++wide) { // nine-bit literals, each moving the alignment
        for (unsigned tail = 0; tail <= 24; ++tail) {
            SCOPED_TRACE(testing::Message() << wide << " wide literals, " << tail << " at the end");
            DeflateWriter w;
            w.BlockHeader(false, 1);
            for (unsigned i = 0; i < wide; ++i)
                w.FixedLiteral(0xF0);
            w.FixedLiteral(256).StoredBlock(false, {});
            w.BlockHeader(false, 1).FixedLiteral('b').FixedLiteral('d').FixedCopy(3, 1);
            w.FixedLiteral(256).BlockHeader(true, 1);
            for (unsigned i = 0; i < tail; ++i)
                w.FixedLiteral('e');
            std::vector<uint8_t> stream = w.FixedLiteral(256).Finish();
            uint8_t* placed = area + page - stream.size();
            std::copy(stream.begin(), stream.end(), placed);
            tarvel_test::Decoded decoded = DecodeInMemory(placed, stream.size());
            EXPECT_EQ(decoded.result, kInflateOk);
            EXPECT_EQ(decoded.output.size(), wide + 5 + tail);
        }
    }
    munmap(area, 2 * page);
}

TEST(Inflate, LongestCopyAtDistanceOne) {
    tarvel_test::Decoded decoded = DecodeInMemory(DeflateWriter()
                                                      .BlockHeader(true, 1)
                                                      .FixedLiteral('b')
                                                      .FixedCopy(258, 1)
                                                      .FixedLiteral(256)
                                                      .Finish());
    EXPECT_EQ(decoded.result, kInflateOk);
    EXPECT_EQ(decoded.output, std::vector<uint8_t>(259, 'b'));
}

// Each copy runs once at the end of its stream, where every step is taken with all its tests, and
// once with literals behind it, so that it is decoded by the fast steps where it fits the window.
// One full window is handed on; the last hand-over (windowPos at the end) takes the rest.
TEST(Inflate, CopiesAcrossTheWindowEnd) {
    struct Case {
        const char* what;
        size_t before; // bytes written by stored blocks first
        unsigned length;
        unsigned distance;
        unsigned lastHandOver; // without the literals behind the copy
    };
    const Case cases[] = {
        {"destination crosses the end", 32760, 20, 1000, 12},
        {"destination crosses, overlapping copy", 32765, 30, 3, 27},
        {"source crosses the end", 32773, 20, 10, 25},
        {"source crosses, far back", 32768 + 100, 258, 32768, 358},
        {"source just ahead of the destination", 32768 + 100, 20, 32765, 120},
        {"source ahead, a word away", 32768 + 100, 40, 32760, 140},
        {"source ahead, short period", 32768 + 100, 30, 32766, 130},
    };
    constexpr unsigned kLiteralsBehind = 40;
    for (const Case& c : cases) {
        for (unsigned behind : {0u, kLiteralsBehind}) {
            SCOPED_TRACE(testing::Message() << c.what << ", literals behind: " << behind);
            std::vector<uint8_t> data = Pattern(c.before, 3);
            DeflateWriter w;
            StoredBlocks(w, data, false).BlockHeader(true, 1).FixedCopy(c.length, c.distance);
            std::vector<uint8_t> expected = data;
            for (unsigned i = 0; i < c.length; ++i)
                expected.push_back(expected[expected.size() - c.distance]);
            for (unsigned i = 0; i < behind; ++i) {
                w.FixedLiteral('a' + i % 26);
                expected.push_back(static_cast<uint8_t>('a' + i % 26));
            }
            w.FixedLiteral(256);
            tarvel_test::Decoded decoded = DecodeInMemory(w.Finish());
            EXPECT_EQ(decoded.result, kInflateOk);
            EXPECT_EQ(decoded.output, expected);
            EXPECT_EQ(windowPos, c.lastHandOver + behind);
        }
    }
}

// Once the window has wrapped, the bytes ahead of the output are the oldest ones, and a match of
// the largest distances reads them: a copy must leave them as they were, however it ends (by
// pieces, by words, a short period). Literals behind keep both copies in the fast steps.
TEST(Inflate, CopiesLeaveTheOldestBytesForFarMatches) {
    struct Copy {
        unsigned length;
        unsigned distance;
    };
    struct Case {
        const char* what;
        Copy copy; // written over the oldest bytes' first places
        Copy far;  // reads them right after
    };
    const Case cases[] = {
        {"a piece, then the largest distance", {4, 50}, {20, 32768}},
        {"a piece, then three bytes ahead", {5, 16}, {10, 32765}},
        {"words, then the largest distance", {5, 10}, {12, 32768}},
        {"a short period, then one byte ahead", {5, 3}, {9, 32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data = Pattern(32768 + 100, 5);
        DeflateWriter w;
        StoredBlocks(w, data, false).BlockHeader(true, 1);
        std::vector<uint8_t> expected = data;
        for (Copy copy : {c.copy, c.far}) {
            w.FixedCopy(copy.length, copy.distance);
            for (unsigned i = 0; i < copy.length; ++i)
                expected.push_back(expected[expected.size() - copy.distance]);
        }
        for (unsigned i = 0; i < 40; ++i) {
            w.FixedLiteral('a' + i % 26);
            expected.push_back(static_cast<uint8_t>('a' + i % 26));
        }
        tarvel_test::Decoded decoded = DecodeInMemory(w.FixedLiteral(256).Finish());
        EXPECT_EQ(decoded.result, kInflateOk);
        EXPECT_EQ(decoded.output, expected);
    }
}

// A copy may reach back to the stream's first byte and no further, even though the window
// behind it still holds what an earlier stream (an entry, the message table) left there.
TEST(Inflate, CopiesReachBackNoFurtherThanTheStreamsFirstByte) {
    struct Case {
        const char* what;
        std::string literals; // decoded first, then the copy
        unsigned length;
        unsigned distance;
        int result;
        std::string output;
    };
    const Case cases[] = {
        {"distance 1 after one byte", "a", 3, 1, kInflateOk, "aaaa"},
        {"back to the first byte exactly", "ab", 4, 2, kInflateOk, "ababab"},
        {"one byte before the first", "ab", 3, 3, kInflateDataError, ""},
        {"the window's far end", "x", 9, 32768, kInflateDataError, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier stream has left its bytes in the window.
        DeflateWriter earlier;
        ASSERT_EQ(DecodeInMemory(StoredBlocks(earlier, Pattern(40000), true).Finish()).result,
                  kInflateOk);
        DeflateWriter w;
        w.BlockHeader(true, 1);
        for (char literal : c.literals)
            w.FixedLiteral(static_cast<uint8_t>(literal));
        w.FixedCopy(c.length, c.distance).FixedLiteral(256);
        tarvel_test::Decoded decoded = DecodeInMemory(w.Finish());
        EXPECT_EQ(decoded.result, c.result);
        EXPECT_EQ(std::string(decoded.output.begin(), decoded.output.end()), c.output);
        if (c.result == kInflateOk) {
            EXPECT_EQ(windowPos, c.output.size()) << "a fresh start";
        }
    }
}

TEST(Inflate, MemoryAreaTooSmallIsNeverOverrun) {
    std::vector<uint8_t> data = Pattern(5000);
    DeflateWriter w;
    tarvel_test::Decoded decoded = DecodeInMemory(StoredBlocks(w, data, true).Finish(), 3000);
    EXPECT_EQ(decoded.result, kInflateOk);
    EXPECT_EQ(decoded.output, std::vector<uint8_t>(data.begin(), data.begin() + 3000));
}

TEST(Inflate, AbortsUnwindingThroughABlockReleaseItsTables) {
    tarvel_test::PrepareDecoder();
    tarvel_test::TestScreen screen; // shows the boxes and answers them
    const long blocksBefore = heap.liveBlocks;
    // Out of memory at each of the block's table allocations in turn, the literal/length
    // tables' and the distance table's, until the block needs no more than were let through.
    std::vector<uint8_t> fixed =
        DeflateWriter().BlockHeader(true, 1).FixedLiteral('a').FixedLiteral(256).Finish();
    int code = 0;
    for (unsigned failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        screen.boxTexts.clear();
        win::testing::FailAllocation(failing);
        tarvel_test::Decoded decoded = DecodeInMemory(fixed);
        code = decoded.abortCode;
        win::testing::FailAllocation(0);
        EXPECT_EQ(heap.liveBlocks, blocksBefore);
        if (code == 0) {
            ASSERT_GT(failing, 2u) << "a fixed block builds two codes";
            EXPECT_EQ(decoded.output, Bytes("a"));
            break;
        }
        EXPECT_EQ(code, kAbortFailed);
        ASSERT_EQ(screen.boxTexts.size(), 1u);
        EXPECT_EQ(screen.boxTexts[0], "not enough memory");
    }

    // A write that fails while a dynamic block hands on its window.
    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>("abcdefgh"[i % 8] + i / 5000);
    std::vector<uint8_t> packed = tarvel_test::RawDeflate(data);

    LoadMessageTable(); // for the write error's text; its block lives on
    long tablesBefore = heap.liveBlocks;
    outputFile = win::_lopen("/dev/full", 2 /* read and write */);
    if (outputFile <= 0) GTEST_SKIP() << "no /dev/full here";
    static std::vector<unsigned> writes;
    win::testing::WatchWrites([](unsigned count) { writes.push_back(count); });
    inputBudget = 0;
    outputBudget = static_cast<uint32_t>(data.size());
    inputPos = packed.data();
    inputLeft = static_cast<uint16_t>(packed.size());
    outputPos = outputBlock;
    outputCount = 0;
    code = WithAbortFrame([] { Inflate(); });
    win::testing::WatchWrites(nullptr);
    win::_lclose(outputFile);
    outputFile = 0;
    EXPECT_EQ(code, kAbortFailed);
    EXPECT_EQ(screen.boxTexts.back(),
              std::string("Error writing to ") + ansiPath + ".  Possible cause: disk full.");
    EXPECT_EQ(writes, std::vector<unsigned>{2048}) << "the first piece's write failed, the last";
    EXPECT_EQ(heap.liveBlocks, tablesBefore);
}
