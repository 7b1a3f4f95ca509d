// A real self-extracting file, built by the builder from an Info-ZIP archive and run as its own
// process: intact it passes the self-check; with any covered byte changed it shows exactly one
// header-corrupt box without owner and ends with exit code 0.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/little_endian.h"
#include "startup/abort.h"
#include "startup/sfx_header.h"
#include "support/files.h"
#include "support/process.h"
#include "support/script_run.h"
#include "support/shown_boxes.h"
#include "support/temp_folder.h"

using namespace tarvel_test;

namespace {

const std::string kHeaderCorruptBox = StopBox(sfx::kHeaderCorruptText);

// Where the record stands: the first occurrence of its marker, as the program finds it.
size_t MarkerAt(const std::vector<uint8_t>& file) {
    return std::search(file.begin(), file.end(), std::begin(sfx::kRecordMarker),
                       std::end(sfx::kRecordMarker)) -
           file.begin();
}

// The record's zipStart field, or 0 when there is no record.
uint32_t ZipStartOf(const std::vector<uint8_t>& file) {
    size_t p = MarkerAt(file) + sfx::kHeaderZipStart;
    if (p + 4 > file.size()) return 0;
    return sfx::Load32(&file[p]);
}

class StartupEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(folder / "readme.txt", std::string(3000, 'r'));
        WriteFile(folder / "notes.txt", "notes\n");
        ASSERT_EQ(Shell("cd " + Quoted(folder.path().string()) +
                        " && zip -q -9 in.zip readme.txt notes.txt"),
                  0);
        ASSERT_EQ(Shell(Quoted(TARVEL_SFX_MAKE) + " -q --folder /tmp/unused --message hi " +
                        Quoted(folder / "good.sfx") + " " + Quoted(folder / "in.zip")),
                  0);
        good = ReadBytes(folder / "good.sfx");
        zipStart = ZipStartOf(good);
        ASSERT_GT(zipStart, 0u);
    }

    ScriptRun Run(const std::vector<uint8_t>& bytes) {
        std::string path = folder / "run.sfx";
        WriteFile(path, bytes);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return RunScript(path, "", folder);
    }

    TempFolder folder;
    std::vector<uint8_t> good;
    uint32_t zipStart = 0;
};

int CountBoxes(const ScriptRun& run) {
    int boxes = 0;
    for (const std::string& line : run.transcript)
        boxes += line.rfind("box ", 0) == 0;
    return boxes;
}

} // namespace

TEST_F(StartupEndToEnd, BuiltFileIsAZipAndPassesTheSelfCheck) {
    EXPECT_EQ(Shell("unzip -tq " + Quoted(folder / "good.sfx") + " >/dev/null"), 0);
    ScriptRun run = Run(good);
    EXPECT_EQ(run.exitCode, 1) << "the dialog came up and was closed without a run";
    EXPECT_FALSE(run.Has(kHeaderCorruptBox)) << run.Joined();
    EXPECT_TRUE(run.Has("exit 1")) << run.Joined();
}

// The system's loader checks the program's headers and loaded segments before the program runs;
// the self-check guards what the loader does not look at, which these cases change.
TEST_F(StartupEndToEnd, ChangedCoveredByteIsRefusedWithOneBox) {
    size_t record = MarkerAt(good);
    size_t programSize = std::filesystem::file_size(TARVEL_SFX_PROGRAM);
    struct Case {
        const char* what;
        size_t offset;
    } cases[] = {
        {"the section table behind the loaded data", programSize - 10},
        {"the marker", record + 2},
        {"the zipStart field", record + 12},
        {"the 3D-controls field", record + 24},
        {"the configuration block", zipStart - 3},
        {"the last covered byte", zipStart - 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = good;
        damaged[c.offset] ^= 0x21;
        ScriptRun run = Run(damaged);
        EXPECT_EQ(run.exitCode, 2) << c.what;
        EXPECT_EQ(CountBoxes(run), 1) << c.what << "\n" << run.Joined();
        EXPECT_TRUE(run.Has(kHeaderCorruptBox)) << c.what << "\n" << run.Joined();
        for (const std::string& line : run.transcript)
            EXPECT_NE(line.rfind("dialog ", 0), 0u) << c.what << ": no dialog after a failed start";
    }
}

TEST_F(StartupEndToEnd, ArchiveBytesAreNotCoveredAndTruncationIs) {
    std::vector<uint8_t> archiveChanged = good;
    archiveChanged[zipStart + 40] ^= 0x21; // inside the first entry's data
    EXPECT_FALSE(Run(archiveChanged).Has(kHeaderCorruptBox));

    std::vector<uint8_t> cut(good.begin(), good.begin() + zipStart - 2); // inside the block
    ScriptRun run = Run(cut);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(CountBoxes(run), 1);
    EXPECT_TRUE(run.Has(kHeaderCorruptBox)) << run.Joined();
}

TEST_F(StartupEndToEnd, OwnPathOf260CharactersIsTakenWhole) {
    std::string base = folder.path().string() + "/";
    std::string deep = base;
    while (deep.size() < 240)
        deep += "d/";
    std::filesystem::create_directories(deep);
    std::string path = deep + std::string(260 - deep.size(), 'f');
    ASSERT_EQ(path.size(), 260u);
    WriteFile(path, good);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    ScriptRun run = RunScript(path, "", folder);
    EXPECT_EQ(run.exitCode, 1) << "the dialog came up and was closed without a run";
    EXPECT_FALSE(run.Has(kHeaderCorruptBox)) << run.Joined();
}
