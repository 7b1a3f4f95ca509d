// An entry puts out no more than its header declares: output past the declared uncompressed size,
// stored or deflated, is damage reported with message 19, and the damaged file is not left behind.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/local_header.h"
#include "archive/target_folder.h"
#include "decoder_harness.h"
#include "platform/folders.h"
#include "platform/kernel.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/test_screen.h"
#include "ui/main_dialog.h"

namespace {

std::vector<uint8_t> Text(size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>("declared "[i % 9] + i / 3000);
    return data;
}

uint32_t Crc(const std::vector<uint8_t>& data) {
    return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

struct Extracted {
    int code;
    std::vector<uint8_t> file;
};

// Extracts one entry whose data is the given bytes, as the walk hands it over after its header.
Extracted ExtractOne(uint16_t method, const std::vector<uint8_t>& entryData, uint32_t declared,
                     uint32_t crc) {
    tarvel_test::PrepareDecoder();
    sfx::localHeader = {};
    if (sfx::messageBuffer == nullptr) sfx::LoadMessageTable();
    tarvel_test::TempFolder folder;
    tarvel_test::WriteFile(folder / "self", entryData);
    sfx::selfFile = win::_lopen((folder / "self").c_str(), win::OF_READ);
    EXPECT_GT(sfx::selfFile, 0);
    sfx::localHeader.method = method;
    sfx::localHeader.crc32 = crc;
    sfx::inputBudget = static_cast<uint32_t>(entryData.size());
    sfx::outputBudget = declared;
    win::lstrcpy(sfx::unzipToFolder, folder.path().c_str());
    win::lstrcpy(sfx::nameBuffer, "out.bin");
    Extracted extracted;
    extracted.code = sfx::WithAbortFrame([] {
        sfx::BuildTargetPath();
        sfx::CreateParentDirs();
        sfx::ExtractEntry();
    });
    if (sfx::outputFile != 0) win::DiscardFile(sfx::outputFile); // as the walk's frame does
    sfx::outputFile = 0;
    sfx::CloseTargetFolders();
    win::_lclose(sfx::selfFile);
    sfx::selfFile = 0;
    extracted.file = tarvel_test::ReadBytes(folder / "out.bin");
    return extracted;
}

} // namespace

TEST(DeclaredSize, OutputPastItIsDamageAndNeverWritten) {
    std::vector<uint8_t> data = Text(10000);
    std::vector<uint8_t> packed = tarvel_test::RawDeflate(data);
    // Nearly a megabyte of one byte from a few hundred bytes of stream.
    std::vector<uint8_t> bomb = tarvel_test::RawDeflate(std::vector<uint8_t>(1 << 20, 'z'));
    struct Case {
        const char* what;
        uint16_t method;
        std::vector<uint8_t> entryData;
        uint32_t declared;
        std::vector<uint8_t> whole; // what the entry's data unpacks to
    };
    const Case cases[] = {
        {"deflated, the size it declares", 8, packed, 10000, data},
        {"stored, the size it declares", 0, data, 10000, data},
        {"deflated, less than it holds", 8, packed, 5000, data},
        {"deflated, one byte declared for a megabyte", 8, bomb, 1,
         std::vector<uint8_t>(1 << 20, 'z')},
        {"deflated, nothing declared", 8, packed, 0, data},
        {"stored, compressed size above the uncompressed", 0, data, 3000, data},
        {"stored, one byte more than declared", 0, data, 9999, data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tarvel_test::TestScreen screen; // shows the boxes and answers them
        Extracted extracted = ExtractOne(c.method, c.entryData, c.declared, Crc(c.whole));
        if (c.declared == c.whole.size()) {
            EXPECT_EQ(extracted.file, c.whole);
            EXPECT_EQ(extracted.code, 0);
            EXPECT_TRUE(screen.boxTexts.empty());
            continue;
        }
        EXPECT_EQ(extracted.code, sfx::kAbortFailed);
        EXPECT_TRUE(extracted.file.empty()) << "the damaged file was left behind";
        ASSERT_EQ(screen.boxTexts.size(), 1u);
        const std::string& text = screen.boxTexts[0];
        EXPECT_EQ(text.rfind(std::string("ZIP damaged: file ") + sfx::ansiPath + ": Bad CRC ", 0),
                  0u)
            << text;
        char should[64];
        snprintf(should, sizeof should, "(should be %08x).", Crc(c.whole));
        EXPECT_NE(text.find(should), std::string::npos) << text;
    }
}
