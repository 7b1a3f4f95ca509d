// The table builder: results for complete, incomplete and over-subscribed codes, the width
// bounds, the shape of the fixed tables, and the release of a part-built set when memory runs out.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "decoder_harness.h"
#include "deflate_writer.h"
#include "inflate/huffman_table.h"
#include "inflate/tables.h"
#include "platform/testing.h"
#include "startup/abort.h"
#include "support/test_screen.h"

using namespace sfx;
using tarvel_test::heap;

namespace {

struct Built {
    int result;
    HuffmanEntry* table;
    unsigned lookupBits;
};

Built Build(const std::vector<uint16_t>& lengths, unsigned requested, unsigned simpleCount = 0,
            const uint16_t* bases = DistanceBase, const uint16_t* extra = DistanceExtraBits) {
    Built built{-1, reinterpret_cast<HuffmanEntry*>(1), requested};
    built.result = BuildHuffmanTable(lengths.data(), static_cast<unsigned>(lengths.size()),
                                     simpleCount, bases, extra, built.table, built.lookupBits);
    return built;
}

} // namespace

TEST(HuffmanTable, ResultsAndWidths) {
    struct Case {
        const char* what;
        std::vector<uint16_t> lengths;
        unsigned requested;
        TableResult result;
        unsigned width;
        bool hasTable;
    };
    const Case cases[] = {
        {"all lengths 0", {0, 0, 0, 0}, 7, kTableComplete, 0, false},
        {"one code of one bit", {0, 1, 0}, 6, kTableComplete, 1, true},
        {"one code of two bits", {0, 2, 0}, 6, kTableIncomplete, 2, true},
        {"three codes of one bit", {1, 1, 1}, 6, kTableOverSubscribed, 1, false},
        {"over-subscribed deeper", {1, 2, 2, 2}, 6, kTableOverSubscribed, 2, false},
        {"width bounded to the longest code", {1, 2, 3, 4, 5, 6, 7, 7}, 9, kTableComplete, 7, true},
        {"width raised to the shortest code", {3, 3, 3, 3, 3, 3, 3, 3}, 2, kTableComplete, 3, true},
        {"incomplete, its tables too large for a heap block",
         {1, 0, 0, 15},
         9,
         kTableIncomplete,
         9,
         false},
        {"complete with sub-tables",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10},
         4,
         kTableComplete,
         4,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        long before = heap.liveBlocks;
        Built built = Build(c.lengths, c.requested);
        EXPECT_EQ(built.result, c.result);
        EXPECT_EQ(built.lookupBits, c.width);
        if (c.result == kTableOverSubscribed) {
            EXPECT_EQ(built.table, reinterpret_cast<HuffmanEntry*>(1))
                << "table must not be written";
            EXPECT_EQ(heap.liveBlocks, before) << "nothing allocated";
        } else {
            EXPECT_EQ(built.table != nullptr, c.hasTable);
            FreeHuffmanTable(built.table);
        }
        EXPECT_EQ(heap.liveBlocks, before);
    }
}

TEST(HuffmanTable, SingleOneBitCodeLeavesOtherPatternInvalid) {
    Built built = Build({0, 0, 0, 1}, 6);
    ASSERT_EQ(built.result, kTableComplete);
    ASSERT_EQ(built.lookupBits, 1u);
    EXPECT_EQ(built.table[0].op, 1); // distance symbol 3: one code bit, base 4, no extra bits
    EXPECT_EQ(built.table[0].value, 4);
    EXPECT_EQ(built.table[0].bits, 1);
    EXPECT_EQ(built.table[1].op, kOpInvalid);
    FreeHuffmanTable(built.table);
}

// Every symbol of the fixed literal/length code decodes through the tables, level by level as the
// block loop follows them, and consumes exactly its code's bits, a length its extra bits too: with
// sub-tables of one and two bits below a 7-bit table, and in one 9-bit table.
TEST(HuffmanTable, FixedLiteralCodeDecodesEverySymbol) {
    std::vector<uint16_t> lengths;
    for (unsigned length : tarvel_test::FixedLiteralLengths())
        lengths.push_back(static_cast<uint16_t>(length));
    tarvel_test::CodeSet fixed(tarvel_test::FixedLiteralLengths());
    const long blocksBefore = heap.liveBlocks;
    for (unsigned width : {7u, 9u}) {
        SCOPED_TRACE(width);
        Built built = Build(lengths, width, 257, LengthBase, LengthExtraBits);
        ASSERT_EQ(built.result, kTableComplete);
        ASSERT_EQ(built.lookupBits, width);
        unsigned subTableSteps = 0;
        for (unsigned symbol = 0; symbol < 288; ++symbol) {
            uint32_t reversed = 0;
            for (unsigned i = 0; i < fixed.lengths[symbol]; ++i)
                reversed |= ((fixed.codes[symbol] >> (fixed.lengths[symbol] - 1 - i)) & 1) << i;
            const HuffmanEntry* entry = &built.table[reversed & ((1u << width) - 1)];
            unsigned used = 0;
            while (entry->op > kOpLinkBase && entry->op != kOpInvalid) {
                used += entry->bits;
                entry = built.table + entry->value +
                        ((reversed >> used) & ((1u << (entry->op - kOpLinkBase)) - 1));
                ++subTableSteps;
            }
            SCOPED_TRACE(symbol);
            if (symbol < 256) {
                EXPECT_EQ(used + entry->bits, fixed.lengths[symbol]);
                EXPECT_EQ(entry->op, kOpLiteral);
                EXPECT_EQ(entry->value, symbol | kLiteralFlag);
            } else if (symbol == 256) {
                EXPECT_EQ(used + entry->bits, fixed.lengths[symbol]);
                EXPECT_EQ(entry->op, kOpEndOfBlock);
            } else if (symbol < 286) {
                // op: the code bits at its level; bits: those and the extra bits after them.
                EXPECT_EQ(used + entry->op, fixed.lengths[symbol]);
                EXPECT_EQ(entry->bits, entry->op + LengthExtraBits[symbol - 257]);
                EXPECT_EQ(entry->value, LengthBase[symbol - 257]);
            } else {
                EXPECT_EQ(entry->op, kOpInvalid);
            }
        }
        // The 8- and 9-bit codes continue in sub-tables below 7 bits, and in none at 9.
        EXPECT_EQ(subTableSteps != 0, width == 7);
        FreeHuffmanTable(built.table);
        EXPECT_EQ(heap.liveBlocks, blocksBefore);
    }
}

TEST(HuffmanTable, FixedDistanceCodeIsIncomplete) {
    std::vector<uint16_t> lengths(30, 5);
    Built built = Build(lengths, kFixedDistanceLookupBits);
    ASSERT_EQ(built.result, kTableIncomplete);
    ASSERT_EQ(built.lookupBits, 5u);
    // Codes 30 and 31 are 11110 and 11111, read first bit first: patterns 15 and 31.
    EXPECT_EQ(built.table[15].op, kOpInvalid);
    EXPECT_EQ(built.table[31].op, kOpInvalid);
    EXPECT_EQ(built.table[0].value, 1); // code 00000: distance 1
    FreeHuffmanTable(built.table);
}

namespace {

// Leaves the heap's next block of this size full of non-zero bytes, as a block that was used
// before.
void HandOutDirtyBlock(unsigned bytes) {
    void* block = std::malloc(bytes);
    std::memset(block, 0xAB, bytes);
    std::free(block);
}

// Every entry of the table and of the sub-tables its links reach is one the decoder can act on.
void ExpectEveryEntryWritten(const HuffmanEntry* tables, unsigned at, unsigned width) {
    for (unsigned index = 0; index < (1u << width); ++index) {
        const HuffmanEntry& entry = tables[at + index];
        SCOPED_TRACE(testing::Message() << "entry " << index << " of the table at " << at);
        bool link = entry.op > kOpLinkBase && entry.op <= kOpLinkBase + kMaxCodeLength;
        bool symbol = entry.op >= 1 && entry.op <= kMaxCodeLength;
        ASSERT_TRUE(symbol || entry.op == kOpEndOfBlock || entry.op == kOpLiteral || link ||
                    entry.op == kOpInvalid)
            << "op " << unsigned{entry.op};
        // A length or distance symbol consumes its extra bits beyond its code bits (op).
        unsigned codeBits = symbol ? entry.op : entry.bits;
        ASSERT_GE(codeBits, 1u);
        ASSERT_LE(codeBits, width);
        if (symbol) {
            ASSERT_LE(entry.bits, codeBits + 13u);
        }
        if (link) ExpectEveryEntryWritten(tables, entry.value, entry.op - kOpLinkBase);
    }
}

} // namespace

// The tables' block is not cleared before the build: the build itself must write every entry,
// the free patterns of an incomplete code and the links included.
TEST(HuffmanTable, WritesEveryEntryOfAReusedBlock) {
    struct Case {
        const char* what;
        std::vector<uint16_t> lengths;
        unsigned requested;
    };
    const Case cases[] = {
        {"complete, one level", {2, 2, 2, 3, 3}, 6},
        {"complete, with sub-tables", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}, 4},
        {"incomplete, one level", std::vector<uint16_t>(30, 5), 8},
        {"incomplete, free patterns in sub-tables", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3},
        {"single one-bit code", {0, 0, 1}, 6},
    };
    win::testing::WatchAllocations(HandOutDirtyBlock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Built built = Build(c.lengths, c.requested);
        ASSERT_NE(built.table, nullptr);
        ExpectEveryEntryWritten(built.table, 0, built.lookupBits);
        FreeHuffmanTable(built.table);
    }
    win::testing::WatchAllocations(nullptr);
}

// Whichever allocation of a build fails, what the build made before it is released and the one
// message is shown.
TEST(HuffmanTable, OutOfMemoryPartWayReleasesWhatTheBuildMade) {
    std::vector<uint16_t> lengths;
    for (unsigned length : tarvel_test::FixedLiteralLengths())
        lengths.push_back(static_cast<uint16_t>(length));
    tarvel_test::TestScreen screen; // shows the boxes and answers them
    const long blocksBefore = heap.liveBlocks;
    for (unsigned failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        screen.boxTexts.clear();
        win::testing::FailAllocation(failing);
        Built built{};
        int code =
            WithAbortFrame([&] { built = Build(lengths, 7, 257, LengthBase, LengthExtraBits); });
        win::testing::FailAllocation(0);
        if (code == 0) {
            // The build needed fewer allocations than this: it is complete, and the test has
            // failed every one of them.
            ASSERT_GT(failing, 1u);
            EXPECT_EQ(built.result, kTableComplete);
            FreeHuffmanTable(built.table);
            EXPECT_EQ(heap.liveBlocks, blocksBefore);
            break;
        }
        EXPECT_EQ(code, kAbortFailed);
        EXPECT_EQ(heap.liveBlocks, blocksBefore);
        ASSERT_EQ(screen.boxTexts.size(), 1u);
        EXPECT_EQ(screen.boxTexts[0], "not enough memory");
    }
}
