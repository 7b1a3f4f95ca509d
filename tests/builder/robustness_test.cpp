// Damaged inputs end in a refusal or a report, never in a crash or a read past the bytes there
// are (the sanitizer build runs these): every cut and every changed byte of a small archive read
// as input, and every changed byte of the archive inside a built file listed and tested.
#include <sstream>

#include <gtest/gtest.h>

#include "builder_support.h"
#include "tools/sfxmake/build_error.h"
#include "tools/sfxmake/input_archive.h"
#include "tools/sfxmake/sfx_inspect.h"
#include "tools/sfxmake/sfx_listing.h"
#include "tools/sfxmake/sfx_test.h"

using namespace builder_test;

namespace {

// Three entries, a folder among them; with zip64, in ZIP64 records throughout.
std::vector<uint8_t> SmallArchive(const TempFolder& folder, bool zip64 = false) {
    WriteFile(folder / "a.txt", "some text that deflates, some text that deflates\n");
    WriteFile(folder / "b.txt", "b\n");
    std::string options = zip64 ? "-q -fz" : "-q";
    EXPECT_EQ(Shell(folder.path(),
                    "rm -f small.zip && mkdir -p d && zip " + options + " small.zip a.txt b.txt d")
                  .exitCode,
              0);
    return ReadBytes(folder / "small.zip");
}

// Reads the bytes as an input archive; true when they were taken, false when refused.
bool TakenAsInput(const TempFolder& folder, const std::vector<uint8_t>& bytes) {
    WriteFile(folder / "probe.zip", bytes);
    try {
        sfxmake::InputFile file(folder / "probe.zip");
        sfxmake::ReadInputArchive(file);
        return true;
    } catch (const sfxmake::BuildError&) {
        return false;
    }
}

class CutOrChanged : public testing::TestWithParam<bool> {};

TEST_P(CutOrChanged, InputArchives) {
    TempFolder folder;
    std::vector<uint8_t> archive = SmallArchive(folder, GetParam());
    ASSERT_TRUE(TakenAsInput(folder, archive));
    size_t refusedCuts = 0;
    for (size_t length = 0; length < archive.size(); ++length)
        refusedCuts +=
            !TakenAsInput(folder, std::vector<uint8_t>(archive.begin(), archive.begin() + length));
    EXPECT_EQ(refusedCuts, archive.size()) << "a cut archive lacks its end record";
    for (size_t at = 0; at < archive.size(); ++at) {
        std::vector<uint8_t> changed = archive;
        changed[at] ^= 0xFF;
        TakenAsInput(folder, changed);
    }
}

INSTANTIATE_TEST_SUITE_P(Robustness, CutOrChanged, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Zip64Records" : "PlainRecords");
                         });

TEST(Robustness, ChangedArchivesInsideABuiltFile) {
    TempFolder folder;
    SmallArchive(folder);
    ASSERT_EQ(RunBuilder(folder.path(), "good.sfx small.zip").exitCode, 0);
    std::vector<uint8_t> built = ReadBytes(folder / "good.sfx");
    uint32_t zipStart;
    std::vector<bool> isData(built.size());
    {
        sfxmake::InputFile file(folder / "good.sfx");
        sfxmake::Inspection inspection = sfxmake::Inspect(file);
        zipStart = inspection.record.zipStart;
        for (const auto& walked : inspection.entries)
            for (size_t at = walked.dataOffset;
                 at < walked.dataOffset + walked.entry.compressedSize; ++at)
                isData[at] = true;
    }
    for (size_t at = zipStart; at < built.size(); ++at) {
        std::vector<uint8_t> changed = built;
        changed[at] ^= 0xFF;
        WriteFile(folder / "probe.sfx", changed);
        sfxmake::InputFile file(folder / "probe.sfx");
        std::ostringstream out;
        sfxmake::Inspection inspection = sfxmake::Inspect(file);
        sfxmake::PrintListing("probe.sfx", inspection, out);
        bool passed = sfxmake::TestSelfExtractor(file, inspection, out);
        // A changed byte of an entry's data never passes: its CRC-32 or its decoding tells.
        EXPECT_TRUE(!isData[at] || !passed) << "byte " << at << "\n" << out.str();
    }
}

} // namespace
