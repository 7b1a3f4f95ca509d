// LoadConfig: the builder's strings reach the folder, the command and the start-up message as
// stored; blocks outside the layout, from a builder that is not ours, are refused with the
// header-corrupt text and never overrun the work area or a destination.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/self_extractor_file.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "startup/abort.h"
#include "startup/buffers.h"
#include "startup/config_block.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "startup/startup.h"
#include "support/files.h"
#include "support/shown_boxes.h"
#include "tools/common/config_block.h"
#include "ui/main_dialog.h"

using namespace sfx;
using tarvel_test::LaidOutFile;

namespace {

std::string Strings(const std::string& folder, const std::string& command,
                    const std::string& reserved, const std::string& message) {
    return folder + '\0' + command + '\0' + reserved + '\0' + message + '\0';
}

// Opens the file as the program's own, with its record in place, and runs LoadConfig; returns the
// abort code, or 0 when it returned.
int Load(const tarvel_test::TempFolder& folder, const LaidOutFile& file) {
    std::string path = folder / "self.exe";
    tarvel_test::WriteFile(path, file.bytes);
    file.CopyRecordTo(sfxHeader);
    selfFile = win::_lopen(path.c_str(), win::OF_READ);
    EXPECT_NE(selfFile, win::HFILE_ERROR);
    EXPECT_TRUE(AllocateBuffers());
    return WithAbortFrame(LoadConfig);
}

// Between the cases of one test: the values are program-wide.
void ForgetSettings() {
    unzipToFolder[0] = afterUnzipCommand[0] = '\0';
    win::LocalFree(startupMessage);
    startupMessage = nullptr;
}

LaidOutFile WithBlock(const std::vector<uint8_t>& block) {
    return tarvel_test::LayOut(tarvel_test::SmallProgram(), block);
}

} // namespace

TEST(LoadConfig, NoBlockReadsNothing) {
    tarvel_test::TempFolder folder;
    LaidOutFile file = WithBlock({});
    ASSERT_EQ(file.configOffset, 0u);
    std::string path = folder / "self.exe";
    tarvel_test::WriteFile(path, file.bytes);
    file.CopyRecordTo(sfxHeader);
    selfFile = win::_lopen(path.c_str(), win::OF_READ);
    win::_llseek(selfFile, 7, 0);
    LoadConfig();
    EXPECT_EQ(win::_llseek(selfFile, 0, 1), 7) << "the file was not touched";
    EXPECT_STREQ(unzipToFolder, "");
    EXPECT_STREQ(afterUnzipCommand, "");
    EXPECT_EQ(startupMessage, nullptr);
}

TEST(LoadConfig, TakesTheStringsAsStored) {
    struct Case {
        const char* label;
        std::string folder, command, reserved, message;
    };
    const Case cases[] = {
        {"folder and command, no message", "C:\\SETUPDIR", "SETUP.EXE /Q", "", ""},
        {"message only", "", "", "", "Read me first.\nThen press OK."},
        {"a reserved string is read past", "D:\\OUT", "go", "reserved text", "hi"},
        {"each at its limit", std::string(260, 'f'), std::string(99, 'c'), "",
         std::string(513, 'm')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ForgetSettings();
        tarvel_test::TempFolder folder;
        LaidOutFile file =
            WithBlock(tarvel_test::Deflated(Strings(c.folder, c.command, c.reserved, c.message)));
        ASSERT_EQ(Load(folder, file), 0);
        EXPECT_EQ(unzipToFolder, c.folder) << "not converted: the dialog does that";
        EXPECT_EQ(afterUnzipCommand, c.command);
        if (c.message.empty()) {
            EXPECT_EQ(startupMessage, nullptr);
        } else {
            ASSERT_NE(startupMessage, nullptr);
            EXPECT_EQ(startupMessage, c.message);
        }
        EXPECT_EQ(win::_llseek(selfFile, 0, 1), static_cast<win::LONG>(file.zipStart))
            << "behind the block";
        win::_lclose(selfFile);
    }
}

TEST(LoadConfig, ReadsWhatTheBuilderPacks) {
    tarvel_test::TempFolder folder;
    std::vector<uint8_t> block;
    ASSERT_EQ(tarvel::PackConfigBlock({"C:\\TARVEL", "setup.sh", "Welcome"}, block), "");
    ASSERT_EQ(Load(folder, WithBlock(block)), 0);
    EXPECT_STREQ(unzipToFolder, "C:\\TARVEL");
    EXPECT_STREQ(afterUnzipCommand, "setup.sh");
    ASSERT_NE(startupMessage, nullptr);
    EXPECT_STREQ(startupMessage, "Welcome");
}

// Each block, were it trusted, would overrun the work area or a destination, or leave a string
// unterminated; the sanitizer build turns any overrun into a failure.
TEST(LoadConfig, HostileBlocksAreHeaderCorrupt) {
    struct Case {
        const char* label;
        std::vector<uint8_t> block;
        void (*change)(LaidOutFile&);
    };
    auto none = [](LaidOutFile&) {};
    const Case cases[] = {
        {"packed block of 1001 bytes", std::vector<uint8_t>(1001, 0), none},
        {"configOffset at zipStart", tarvel_test::Deflated(Strings("", "", "", "")),
         [](LaidOutFile& f) { f.configOffset = f.zipStart; }},
        {"configOffset behind zipStart", tarvel_test::Deflated(Strings("", "", "", "")),
         [](LaidOutFile& f) { f.configOffset = f.zipStart + 4; }},
        {"block cut short by the file's end", tarvel_test::Deflated(Strings("", "", "", "")),
         [](LaidOutFile& f) { tarvel_test::CutTo(f, f.configOffset + 2); }},
        {"unpacks to 1001 bytes",
         tarvel_test::Deflated(Strings(std::string(900, 'a'), "", "", std::string(97, 'b'))), none},
        {"unpacks to 3000 bytes without a terminator",
         tarvel_test::Deflated(std::string(3000, 'x')), none},
        {"three strings", tarvel_test::Deflated(std::string("a\0b\0c\0", 6)), none},
        {"fourth string unterminated", tarvel_test::Deflated(std::string("a\0b\0c\0message", 13)),
         none},
        {"not a stream at all", {0xFF, 0xFF, 0xFF, 0xFF}, none},
        {"folder of 261", tarvel_test::Deflated(Strings(std::string(261, 'f'), "", "", "")), none},
        {"command of 100", tarvel_test::Deflated(Strings("", std::string(100, 'c'), "", "")), none},
        {"message of 514", tarvel_test::Deflated(Strings("", "", "", std::string(514, 'm'))), none},
    };
    tarvel_test::ShownBoxes boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ForgetSettings();
        tarvel_test::TempFolder folder;
        LaidOutFile file = WithBlock(c.block);
        c.change(file);
        tarvel_test::Fill(file);
        EXPECT_EQ(Load(folder, file), kAbortFailed);
        EXPECT_EQ(boxes.Take(), std::vector<std::string>{tarvel_test::StopBox(kHeaderCorruptText)});
        EXPECT_EQ(startupMessage, nullptr);
        win::_lclose(selfFile);
    }
}

// Exactly 1000 unpacked bytes is the largest block that fits.
TEST(LoadConfig, BlockOfExactly1000BytesFits) {
    tarvel_test::TempFolder folder;
    std::string strings = Strings(std::string(260, 'f'), std::string(99, 'c'),
                                  std::string(124, 'r'), std::string(513, 'm'));
    ASSERT_EQ(strings.size(), 1000u);
    ASSERT_EQ(Load(folder, WithBlock(tarvel_test::Deflated(strings))), 0);
    EXPECT_EQ(std::string(unzipToFolder), std::string(260, 'f'));
    ASSERT_NE(startupMessage, nullptr);
    EXPECT_EQ(std::string(startupMessage), std::string(513, 'm'));
}

// Without memory for its copy the start-up message is dropped; the other settings stand.
TEST(LoadConfig, NoMemoryForTheMessageDropsIt) {
    tarvel_test::TempFolder folder;
    tarvel_test::ShownBoxes boxes;
    // A stored block needs no decoding tables, so the copy is the next allocation after the window.
    LaidOutFile file = WithBlock(tarvel_test::Stored(Strings("C:\\OUT", "run", "", "Hello")));
    std::string path = folder / "self.exe";
    tarvel_test::WriteFile(path, file.bytes);
    file.CopyRecordTo(sfxHeader);
    selfFile = win::_lopen(path.c_str(), win::OF_READ);
    ASSERT_TRUE(AllocateBuffers());
    win::testing::FailAllocation(1);
    LoadConfig();
    EXPECT_EQ(startupMessage, nullptr);
    EXPECT_STREQ(unzipToFolder, "C:\\OUT");
    EXPECT_STREQ(afterUnzipCommand, "run");
    EXPECT_TRUE(boxes.Take().empty());
}

// Blocks of random bytes, and streams of random strings of random lengths: each is taken or
// refused, the strings taken stay within their limits, and (in the sanitizer build) nothing is
// touched outside the work area and the destinations.
TEST(LoadConfig, RandomBlocksAreTakenOrRefusedWithinBounds) {
    // No front end: the refusals' boxes are shown to no one and end at once.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int taken = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        ForgetSettings();
        std::string bytes(1 + next() % (round % 2 == 0 ? 1000 : 1600), '\0');
        for (char& b : bytes)
            b = static_cast<char>(next() % 8 == 0 ? 0 : next());
        std::vector<uint8_t> block = round % 2 == 0
                                         ? std::vector<uint8_t>(bytes.begin(), bytes.end())
                                         : tarvel_test::Deflated(bytes);
        if (block.size() > 1000) continue;
        tarvel_test::TempFolder folder;
        int code = Load(folder, WithBlock(block));
        win::_lclose(selfFile);
        ASSERT_TRUE(code == 0 || code == kAbortFailed) << "round " << round;
        if (code != 0) {
            ++refused;
            continue;
        }
        ++taken;
        EXPECT_LE(strlen(unzipToFolder), 260u);
        EXPECT_LE(strlen(afterUnzipCommand), 99u);
        if (startupMessage != nullptr) {
            EXPECT_LE(strlen(startupMessage), 513u);
        }
    }
    EXPECT_GT(taken, 0) << refused;
    EXPECT_GT(refused, 0) << taken;
}
