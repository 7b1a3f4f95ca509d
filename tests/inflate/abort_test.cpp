// A confirmed user abort during a decode: the poll after a write asks, Yes ends the decode at the
// abort frame with code 2, the frame releases the block's tables, and the file keeps what was
// written.
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/local_header.h"
#include "decoder_harness.h"
#include "inflate/inflate.h"
#include "platform/testing.h"
#include "startup/abort.h"
#include "startup/crc32.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/test_screen.h"
#include "ui/abort_poll.h"

using tarvel_test::heap;

namespace {

std::vector<unsigned> writes; // every _lwrite's count during the decode

} // namespace

TEST(InflateAbort, YesToTheQuestionEndsTheDecodeAtTheFrame) {
    tarvel_test::PrepareDecoder();
    tarvel_test::LoadMessages();
    tarvel_test::TempFolder folder;

    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>("tarvel"[i % 6] + i / 7000);
    std::vector<uint8_t> packed = tarvel_test::RawDeflate(data);

    tarvel_test::TestScreen screen;
    tarvel_test::DialogLog log;
    log.onInit = [](win::HWND dialog) { sfx::dialogWindow = dialog; };
    int code = 0;
    long blocksBefore = 0;
    long blocksAfter = 0;
    screen.Then([&] {
        win::MSG drain;
        while (win::PeekMessage(&drain, 0, 0, 0, win::PM_REMOVE))
            win::DispatchMessage(&drain);
        win::lstrcpy(sfx::ansiPath, (folder / "out.bin").c_str());
        sfx::outputFile = win::_lcreat(sfx::ansiPath, 0);
        sfx::outputPos = sfx::outputBlock;
        sfx::outputCount = 0;
        sfx::runningCrc = 0xFFFFFFFF;
        sfx::inputBudget = 0;
        sfx::outputBudget = static_cast<uint32_t>(data.size());
        sfx::inputPos = packed.data();
        sfx::inputLeft = static_cast<uint16_t>(packed.size());
        // A click on the dialog waits in the queue for the first poll; the question that it
        // brings up is answered Yes.
        screen.Click(log.dialog);
        screen.Next(
            {[&] { screen.Click(win::GetDlgItem(tarvel_test::ActiveWindow(), win::IDYES)); }});
        win::testing::WatchWrites([](unsigned count) { writes.push_back(count); });
        blocksBefore = heap.liveBlocks;
        code = sfx::WithAbortFrame([] { sfx::Inflate(); });
        blocksAfter = heap.liveBlocks;
        win::testing::WatchWrites(nullptr);
        win::_lclose(sfx::outputFile);
        sfx::outputFile = 0;
        win::EndDialog(log.dialog, 0);
    });
    tarvel_test::RunMainDialog(log);

    EXPECT_EQ(code, sfx::kAbortFailed);
    EXPECT_EQ(screen.boxTexts, std::vector<std::string>{"Abort unzip operation?"});
    EXPECT_EQ(writes, std::vector<unsigned>{2048})
        << "the abort came at the poll after the first write";
    EXPECT_EQ(blocksAfter, blocksBefore) << "the block's tables were released";
    EXPECT_EQ(tarvel_test::ReadBytes(folder / "out.bin"),
              std::vector<uint8_t>(data.begin(), data.begin() + 2048))
        << "the first piece was written before its poll";
}
