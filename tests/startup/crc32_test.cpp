// CRC-32: the catalogue check values, the published table and piecewise updates.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "startup/crc32.h"

using namespace sfx;

namespace {

// Compares the CRC-32 routines with known check values, with a bit-by-bit calculation and with one
// another. Crc32Update carries its state in the global runningCrc, so a calculation sets that to
// all ones, feeds the data in one or more calls and inverts the register at the end. The count is
// passed as 16 bits, which limits a call to 65535 bytes. Each test builds the table first and so
// does not depend on another having run.
uint32_t Crc(const void* data, size_t size) {
    runningCrc = 0xFFFFFFFF;
    Crc32Update(static_cast<const uint8_t*>(data), static_cast<uint16_t>(size));
    return ~runningCrc;
}

// Bit by bit, feeding the data bits in from the lowest: the definition the table must match.
uint32_t BitwiseTableEntry(uint32_t i) {
    uint32_t c = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // Register and data meet in the lowest bit. For i = 128 the first seven data bits are 0
        // and leave c at 0; the eighth is 1 and makes it 0xEDB88320, the entry checked below.
        bool feedback = ((c ^ (i >> bit)) & 1) != 0;
        c = (c >> 1) ^ (feedback ? 0xEDB88320u : 0);
    }
    return c;
}

} // namespace

TEST(Crc32, CheckValues) {
    BuildCrc32Table();
    EXPECT_EQ(Crc("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc("abc", 3), 0x352441C2u);
    EXPECT_EQ(Crc("", 0), 0u);
}

TEST(Crc32, TableMatchesBitwiseDefinition) {
    BuildCrc32Table();
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(Crc32Table[i], BitwiseTableEntry(i)) << i;
    EXPECT_EQ(Crc32Table[1], 0x77073096u);
    EXPECT_EQ(Crc32Table[128], 0xEDB88320u);
    EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
}

TEST(Crc32, CountZeroLeavesRegister) {
    BuildCrc32Table();
    runningCrc = 0x12345678;
    // With a count of 0 no data is read, so a null pointer is allowed and the register keeps its
    // value.
    Crc32Update(nullptr, 0);
    EXPECT_EQ(runningCrc, 0x12345678u);
}

TEST(Crc32, PiecesGiveTheSameResult) {
    BuildCrc32Table();
    std::vector<uint8_t> data(5000);
    // The i >> 8 term makes each 256-byte stretch differ from the one before. Without it the
    // pattern would repeat, and a piece read 2048 bytes off would give the same CRC.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    uint32_t whole = Crc(data.data(), data.size());
    runningCrc = 0xFFFFFFFF;
    Crc32Update(data.data(), 2048);
    Crc32Update(data.data() + 2048, 2048);
    Crc32Update(data.data() + 4096, 904);
    EXPECT_EQ(~runningCrc, whole);
}

TEST(Crc32, FasterPathsMatchTheByteLoop) {
    BuildCrc32Table();
    std::vector<uint8_t> data(70000);
    uint32_t x = 1;
    // A fixed start value gives the same bytes on each run, and unsigned overflow simply wraps.
    // The byte comes from bits 16 to 23, because the lowest bits of such a generator repeat after
    // a few steps.
    for (auto& byte : data)
        byte = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    // Every length up to a few words, at every alignment, and long runs, from several registers.
    for (uint32_t start : {0xFFFFFFFFu, 0u, 0x12345678u})
        for (size_t offset = 0; offset < 8; ++offset) {
            for (uint32_t count = 0; count < 300; ++count) {
                uint32_t expected = Crc32Bytewise(start, data.data() + offset, count);
                ASSERT_EQ(Crc32Sliced(start, data.data() + offset, count), expected)
                    << offset << " " << count;
                ASSERT_EQ(Crc32Folded(start, data.data() + offset, count), expected)
                    << offset << " " << count;
            }
            // 65535 is the longest run one Crc32Update call can be given. Even from offset 7 it
            // ends inside the 70000 bytes.
            uint32_t expected = Crc32Bytewise(start, data.data() + offset, 65535);
            ASSERT_EQ(Crc32Sliced(start, data.data() + offset, 65535), expected);
            ASSERT_EQ(Crc32Folded(start, data.data() + offset, 65535), expected);
        }
    runningCrc = 0xFFFFFFFF;
    Crc32Update(data.data(), 65535);
    EXPECT_EQ(runningCrc, Crc32Bytewise(0xFFFFFFFF, data.data(), 65535));
    // The skip stands last so that the comparisons run on every machine; Crc32Folded has to agree
    // even where the instruction is absent.
    if (!Crc32HasFolding()) GTEST_SKIP() << "no carry-less multiply here: only the table paths ran";
}
