// Buffered input and output over real files: reads within the entry's budget, output written in
// pieces of 2048 bytes with the CRC over each and a poll after each write, the failure reports,
// and memory mode, which writes no file and never passes the end of its area.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/local_header.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "startup/abort.h"
#include "startup/buffers.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/startup.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/test_screen.h"

using namespace sfx;

namespace {

std::vector<unsigned> writes; // the count of every _lwrite

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    return data;
}

// zlib's CRC-32, independent of the one under test.
uint32_t Crc(const std::vector<uint8_t>& data) {
    return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

class BufferedIo : public testing::Test {
  protected:
    void SetUp() override {
        BuildCrc32Table();
        ASSERT_TRUE(AllocateBuffers());
        LoadMessageTable(); // the failure reports format their messages
        // No declared size limits these writes.
        outputBudget = 0xFFFFFFFF;
        writes.clear();
        win::testing::WatchWrites([](unsigned count) { writes.push_back(count); });
    }
    void TearDown() override {
        win::testing::WatchWrites(nullptr);
        if (selfFile != 0) win::_lclose(selfFile);
        if (outputFile != 0) win::_lclose(outputFile);
        selfFile = outputFile = 0;
    }

    // The own file holds bytes; the entry's budget is budget.
    void OpenInput(const std::vector<uint8_t>& bytes, uint32_t budget) {
        tarvel_test::WriteFile(folder / "self.exe", bytes);
        selfFile = win::_lopen((folder / "self.exe").c_str(), win::OF_READ);
        ASSERT_GT(selfFile, 0);
        win::lstrcpy(selfPath, (folder / "self.exe").c_str());
        inputBudget = budget;
        inputLeft = 0;
    }

    // Output to a new file, as ExtractEntry prepares it.
    void CreateOutput(const std::string& name = "out.bin") {
        win::lstrcpy(ansiPath, (folder / name).c_str());
        outputFile = win::_lcreat(ansiPath, 0);
        ASSERT_GT(outputFile, 0);
        outputPos = outputBlock;
        outputCount = 0;
        runningCrc = 0xFFFFFFFF;
    }

    // The last piece, written the way ExtractEntry writes it.
    void WriteLastPiece() { WriteOutputPiece(); }

    long Position() const { return win::_llseek(selfFile, 0, 1); }

    tarvel_test::TempFolder folder;
    // Polls (a look for input that finds none) and message boxes, as the user's screen sees them.
    tarvel_test::TestScreen screen;
};

} // namespace

TEST_F(BufferedIo, ReadsStayWithinTheBudget) {
    struct Case {
        uint32_t budget;
        std::vector<long> positionsAfterPieces; // file position after each piece is read
    };
    const Case cases[] = {
        {0, {}}, {2048, {2048}}, {2049, {2048, 2049}}, {5000, {2048, 4096, 5000}}};
    std::vector<uint8_t> file = Pattern(6000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        OpenInput(file, c.budget);
        uint16_t slot = 0x1234;
        size_t piece = 0;
        for (uint32_t i = 0; i < c.budget; ++i) {
            ASSERT_EQ(NextByte(slot), 8);
            ASSERT_EQ(slot, file[i]);
            if (i % 2048 == 0) {
                EXPECT_EQ(Position(), c.positionsAfterPieces[piece++]);
            }
        }
        // Once budget and buffer are spent, nothing more is read and the slot keeps its value.
        slot = 0xABCD;
        for (int again = 0; again < 3; ++again) {
            EXPECT_EQ(NextByte(slot), 0);
            EXPECT_EQ(slot, 0xABCD);
            EXPECT_EQ(inputLeft, 0);
        }
        EXPECT_EQ(Position(), static_cast<long>(c.budget));
        EXPECT_EQ(inputBudget, 0u);
        win::_lclose(selfFile);
        selfFile = 0;
    }
}

TEST_F(BufferedIo, FileEndingBeforeTheBudgetIsAReadError) {
    OpenInput(Pattern(3000), 5000);
    uint16_t slot = 0;
    int code = WithAbortFrame([&] {
        for (int i = 0; i < 5000; ++i)
            NextByte(slot);
    });
    EXPECT_EQ(code, kAbortFailed);
    ASSERT_EQ(screen.boxTexts.size(), 1u);
    EXPECT_EQ(screen.boxTexts[0], std::string("Error reading ") + selfPath +
                                      ".  Possible cause: bad disk or file transfer error.");
}

TEST_F(BufferedIo, OutputWrittenInPiecesWithAPollAfterEach) {
    CreateOutput();
    std::vector<uint8_t> data = Pattern(5000);
    std::memcpy(slidingWindow, data.data(), data.size());
    FlushWindow(5000);
    EXPECT_EQ(writes, (std::vector<unsigned>{2048, 2048}));
    EXPECT_EQ(screen.polls, 2u);
    EXPECT_EQ(outputCount, 904);
    WriteLastPiece();
    EXPECT_EQ(writes, (std::vector<unsigned>{2048, 2048, 904}));
    EXPECT_EQ(screen.polls, 3u);
    EXPECT_EQ(~runningCrc, Crc(data));
    win::_lclose(outputFile);
    outputFile = 0;
    EXPECT_EQ(tarvel_test::ReadBytes(ansiPath), data);
}

TEST_F(BufferedIo, WindowHandOversCutAtTheBufferBoundary) {
    CreateOutput();
    std::vector<uint8_t> data = Pattern(32768);
    std::memcpy(slidingWindow, data.data(), data.size());

    FlushWindow(0);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(outputCount, 0);

    FlushWindow(32768);
    EXPECT_EQ(writes, std::vector<unsigned>(16, 2048));
    EXPECT_EQ(outputCount, 0);

    // 1000 bytes already gathered: 1048 complete the buffer, 1952 start the next.
    writes.clear();
    FlushWindow(1000);
    EXPECT_TRUE(writes.empty());
    FlushWindow(3000);
    EXPECT_EQ(writes, std::vector<unsigned>{2048});
    EXPECT_EQ(outputCount, 1952);
    EXPECT_EQ(0, std::memcmp(outputBlock, data.data() + 1048, 1952));

    WriteLastPiece();
    win::_lclose(outputFile);
    outputFile = 0;
    std::vector<uint8_t> expected = data;
    expected.insert(expected.end(), data.begin(), data.begin() + 1000);
    expected.insert(expected.end(), data.begin(), data.begin() + 3000);
    EXPECT_EQ(tarvel_test::ReadBytes(ansiPath), expected);
    EXPECT_EQ(~runningCrc, Crc(expected));
}

TEST_F(BufferedIo, FailedOrShortWriteIsAWriteError) {
    // A write that fails outright (a full device), and one that writes fewer bytes than asked
    // (the file size limit is reached part-way through the second piece).
    std::signal(SIGXFSZ, SIG_IGN);
    for (bool shortWrite : {false, true}) {
        SCOPED_TRACE(shortWrite ? "short write" : "failed write");
        screen.boxTexts.clear();
        writes.clear();
        if (shortWrite) {
            rlimit limit{3000, 3000};
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
            CreateOutput("limited.bin");
        } else {
            win::lstrcpy(ansiPath, "/dev/full");
            outputFile = win::_lopen(ansiPath, 2 /* read and write */);
            if (outputFile <= 0) GTEST_SKIP() << "no /dev/full here";
            outputPos = outputBlock;
            outputCount = 0;
        }
        std::memcpy(slidingWindow, Pattern(4096).data(), 4096);
        int code = WithAbortFrame([] { FlushWindow(4096); });
        EXPECT_EQ(code, kAbortFailed);
        ASSERT_EQ(screen.boxTexts.size(), 1u);
        EXPECT_EQ(screen.boxTexts[0],
                  std::string("Error writing to ") + ansiPath + ".  Possible cause: disk full.");
        EXPECT_EQ(writes.size(), shortWrite ? 2u : 1u);
        win::_lclose(outputFile);
        outputFile = 0;
    }
}

TEST_F(BufferedIo, MemoryModeFillsOneAreaAndTouchesNothingElse) {
    std::vector<uint8_t> data = Pattern(2852);
    std::memcpy(slidingWindow, data.data(), data.size());
    std::vector<uint8_t> area(4000, 0xEE);
    runningCrc = 0x5A5A5A5A;
    outputPos = area.data();
    outputEnd = area.data() + 3000;
    outputCount = 0;
    MemoryOutputMode = 1;
    FlushWindow(1000);
    FlushWindow(1852);
    MemoryOutputMode = 0;
    EXPECT_EQ(outputPos, area.data() + 2852);
    EXPECT_EQ(0, std::memcmp(area.data(), data.data(), 1000));
    EXPECT_EQ(0, std::memcmp(area.data() + 1000, data.data(), 1852));
    EXPECT_EQ(area[2852], 0xEE);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(screen.polls, 0u);
    EXPECT_EQ(runningCrc, 0x5A5A5A5Au);

    // The end of the area is never passed: the rest of a too-long output is dropped.
    MemoryOutputMode = 1;
    FlushWindow(2852);
    MemoryOutputMode = 0;
    EXPECT_EQ(outputPos, area.data() + 3000);
    EXPECT_EQ(0, std::memcmp(area.data() + 2852, data.data(), 148));
    EXPECT_EQ(area[3000], 0xEE);
}
