// The covered region may reach 1 MiB: a program padded to the limit still builds and passes its
// self-check in one piece, and a region one byte larger is refused by the builder and, when forced
// into a file by hand, by the program itself.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/little_endian.h"
#include "startup/abort.h"
#include "startup/sfx_header.h"
#include "support/files.h"
#include "support/process.h"
#include "support/script_run.h"
#include "support/temp_folder.h"

using namespace tarvel_test;

namespace {

constexpr size_t kLimit = 1 << 20;

using sfx::kHeaderCorruptText;

size_t MarkerAt(const std::vector<uint8_t>& file) {
    return std::search(file.begin(), file.end(), std::begin(sfx::kRecordMarker),
                       std::end(sfx::kRecordMarker)) -
           file.begin();
}

void Store32(std::vector<uint8_t>& file, size_t at, uint32_t value) {
    sfx::Store32(&file[at], value);
}

// The builder's stubCrc, computed here with zlib: the region's CRC-32 with the field taken as 0.
void Reseal(std::vector<uint8_t>& file, uint32_t zipStart) {
    size_t record = MarkerAt(file);
    Store32(file, record + sfx::kHeaderStubCrc, 0);
    Store32(file, record + sfx::kHeaderStubCrc,
            static_cast<uint32_t>(crc32(0, file.data(), zipStart)));
}

bool Shows(const ScriptRun& run, const std::string& part) {
    for (const std::string& line : run.transcript)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

class CoveredRegion : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(folder / "a.txt", std::string(5000, 'a'));
        ASSERT_EQ(Shell("cd " + Quoted(folder.path().string()) + " && zip -q in.zip a.txt"), 0);
    }

    // The program with zeros appended up to size: the loader ignores what follows its segments.
    std::string PaddedProgram(size_t size) {
        std::string path = folder / ("program-" + std::to_string(size));
        std::filesystem::copy_file(TARVEL_SFX_PROGRAM, path);
        std::filesystem::resize_file(path, size);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    int Build(const std::string& program, const std::string& output) {
        return Shell(Quoted(TARVEL_SFX_MAKE) + " -q -p " + Quoted(program) + " " +
                     Quoted(folder / output) + " " + Quoted(folder / "in.zip") + " 2>" +
                     Quoted(folder / "builder.txt"));
    }

    TempFolder folder;
};

} // namespace

TEST_F(CoveredRegion, RegionsBeyond64KUpToTheLimitPassTheSelfCheck) {
    // (The sanitizer build's program is larger than 200000 bytes by itself.)
    size_t programSize = std::filesystem::file_size(TARVEL_SFX_PROGRAM);
    for (size_t size : {std::max<size_t>(200000, programSize), kLimit}) {
        SCOPED_TRACE(size);
        std::string output = "padded-" + std::to_string(size) + ".sfx";
        ASSERT_EQ(Build(PaddedProgram(size), output), 0) << ReadText(folder / "builder.txt");
        ScriptRun run = RunScript(folder / output, "wait dialog\n", folder);
        EXPECT_FALSE(Shows(run, kHeaderCorruptText)) << run.Joined();
        EXPECT_TRUE(Shows(run, "dialog caption=")) << run.Joined();
        EXPECT_EQ(run.exitCode, 1) << "closed without a run: " << run.Joined();
    }
}

TEST_F(CoveredRegion, OneByteOverTheLimitIsRefused) {
    EXPECT_NE(Build(PaddedProgram(kLimit + 1), "over.sfx"), 0);
    EXPECT_NE(ReadText(folder / "builder.txt").find("(1 too many)"), std::string::npos)
        << ReadText(folder / "builder.txt");

    // A file at the limit, one byte moved in front of the archive and sealed again, as a builder
    // that ignored the limit would write it: the program refuses it before reading the region.
    ASSERT_EQ(Build(PaddedProgram(kLimit), "at-limit.sfx"), 0);
    const std::vector<uint8_t> atLimit = ReadBytes(folder / "at-limit.sfx");
    std::vector<uint8_t> file = atLimit;
    Reseal(file, kLimit);
    ASSERT_EQ(file, atLimit) << "sealed here as the builder seals";
    file.insert(file.begin() + kLimit, 0);
    Store32(file, MarkerAt(file) + sfx::kHeaderZipStart, kLimit + 1);
    Reseal(file, kLimit + 1);
    WriteFile(folder / "over-by-hand.sfx", file);
    std::filesystem::permissions(folder / "over-by-hand.sfx", std::filesystem::perms::owner_all);
    ScriptRun run = RunScript(folder / "over-by-hand.sfx", "", folder);
    EXPECT_TRUE(Shows(run, kHeaderCorruptText)) << run.Joined();
    EXPECT_FALSE(Shows(run, "dialog caption=")) << run.Joined();
}
