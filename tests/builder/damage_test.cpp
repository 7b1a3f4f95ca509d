// A built file passes the program's self-check; any change in front of the archive makes the
// program refuse to start with the header-corrupt text, a cut end record with message 27, other
// changes in the archive do not, and --test finds every kind of damage with a line that names it
// and exit status 1.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "builder_support.h"
#include "startup/abort.h"
#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/report_text.h"
#include "tools/sfxmake/sfx_inspect.h"

using namespace builder_test;

namespace {

struct Built {
    std::vector<uint8_t> bytes;
    sfxmake::Inspection inspection;
};

// A file built from an Info-ZIP archive of the sample tree, with the builder's options.
Built BuildSample(const TempFolder& folder, const std::string& options = "") {
    MakeSampleTree(folder / "tree");
    ShellRun zipped = Shell(folder.path(), "cd tree && zip -qr ../in.zip *");
    EXPECT_EQ(zipped.exitCode, 0) << zipped.err;
    ShellRun built = RunBuilder(folder.path(), options + " good.sfx in.zip");
    EXPECT_EQ(built.exitCode, 0) << built.err;
    sfxmake::InputFile file(folder / "good.sfx");
    return {ReadBytes(folder / "good.sfx"), sfxmake::Inspect(file)};
}

const sfxmake::WalkedEntry& EntryNamed(const sfxmake::Inspection& inspection,
                                       const std::string& name) {
    for (const auto& walked : inspection.entries)
        if (walked.entry.name == name) return walked;
    throw std::runtime_error("no entry " + name);
}

TEST(Damage, IntactFilePassesSelfCheckAndTest) {
    TempFolder folder;
    Built built = BuildSample(folder);
    ExpectStarts(folder.path(), folder / "good.sfx");
    ShellRun test = RunBuilder(folder.path(), "--test good.sfx");
    EXPECT_EQ(test.exitCode, 0) << test.out;
    EXPECT_NE(test.out.find("passed"), std::string::npos) << test.out;
    EXPECT_EQ(test.out.find("FAILED"), std::string::npos) << test.out;
}

struct Damage {
    const char* label;
    // Changes the file's bytes; the inspection tells where things are.
    std::function<void(std::vector<uint8_t>&, const sfxmake::Inspection&)> change;
    const char* programRefusal; // the box the program refuses to start with; nullptr: it starts
    const char* testFinds;      // in what --test prints
};

const char* const kCorrupt = sfx::kHeaderCorruptText;
const char* const kStarts = nullptr;
const char kChanged[] = "ZIP is damaged or has been changed since it was created";

size_t Record(const sfxmake::Inspection& inspection) {
    return inspection.recordOffset;
}

const Damage kDamages[] = {
    {"MarkerByte", [](auto& b, auto& i) { b[Record(i) + 3] ^= 1; }, kCorrupt, "no header record"},
    {"StubCrcByte", [](auto& b, auto& i) { b[Record(i) + 8] ^= 1; }, kCorrupt,
     "FAILED  program and configuration block"},
    {"ZipStartField", [](auto& b, auto& i) { b[Record(i) + 12] ^= 1; }, kCorrupt,
     "FAILED  program and configuration block"},
    {"ConfigOffsetField", [](auto& b, auto& i) { b[Record(i) + 16] ^= 1; }, kCorrupt,
     "FAILED  program and configuration block"},
    {"EndRecordField", [](auto& b, auto& i) { b[Record(i) + 20] ^= 1; }, kCorrupt,
     "FAILED  end record"},
    {"ThreeDField", [](auto& b, auto& i) { b[Record(i) + 24] ^= 1; }, kCorrupt,
     "FAILED  program and configuration block"},
    {"LastCoveredByte", [](auto& b, auto& i) { b[i.record.zipStart - 1] ^= 0x40; }, kCorrupt,
     "FAILED  program and configuration block"},
    {"EntryData",
     [](auto& b, auto& i) { b[EntryNamed(i, "docs/readme.txt").dataOffset + 100] ^= 0x10; },
     kStarts, "FAILED  entry \"docs/readme.txt\""},
    {"EntryCrcInLocalHeader",
     [](auto& b, auto& i) { b[EntryNamed(i, "zero.txt").offset + 14] ^= 1; }, kStarts,
     "FAILED  entry \"zero.txt\": CRC-32"},
    {"LocalMethod", [](auto& b, auto& i) { b[EntryNamed(i, "zero.txt").offset + 8] = 12; }, kStarts,
     "FAILED  entry \"zero.txt\": compression method 12 (bzip2) cannot be extracted"},
    {"LocalSizeMarkerWithoutZip64",
     [](auto& b, auto& i) {
         std::fill_n(b.begin() + EntryNamed(i, "zero.txt").offset + 18, 4, 0xFF);
     },
     kStarts,
     "entry \"zero.txt\" has the ZIP64 marker in its sizes or offset but no ZIP64 extra field; "
     "the program stops there with \"Invalid ZIP header\""},
    {"LocalSignature", [](auto& b, auto& i) { b[EntryNamed(i, "zero.txt").offset] = 'X'; }, kStarts,
     "bytes that begin no ZIP record"},
    {"CutInsideEndRecord", [](auto& b, auto&) { b.erase(b.end() - 10, b.end()); }, kChanged,
     "the file ends inside a record"},
    {"CentralCrc", [](auto& b, auto& i) { b[i.endOffset - i.endCentralSize + 16] ^= 1; }, kStarts,
     "FAILED  central directory"},
    {"CentralOffset", [](auto& b, auto& i) { b[i.endOffset + 16] ^= 1; }, kStarts,
     "FAILED  central directory"},
};

void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.label;
}

class Damaged : public testing::TestWithParam<Damage> {};

TEST_P(Damaged, IsFoundByTheProgramOrTheTestAsItShouldBe) {
    TempFolder folder;
    // With a configuration block the last covered byte is the block's. (The program's own last
    // bytes may be read before it runs, by the sanitizers' start-up in that build, so damage
    // there need not reach the self-check.)
    Built built = BuildSample(folder, "-d unzipped");
    std::vector<uint8_t> bytes = built.bytes;
    GetParam().change(bytes, built.inspection);
    ASSERT_NE(bytes, built.bytes);
    WriteFile(folder / "bad.sfx", bytes);
    Shell(folder.path(), "chmod 755 bad.sfx");

    ShellRun test = RunBuilder(folder.path(), "--test bad.sfx");
    EXPECT_EQ(test.exitCode, 1) << test.out << test.err;
    EXPECT_NE((test.out + test.err).find(GetParam().testFinds), std::string::npos)
        << test.out << test.err;

    int exitCode = -1;
    std::string transcript = RunSelfExtractor(folder.path(), folder / "bad.sfx", &exitCode);
    const char* refusal = GetParam().programRefusal;
    EXPECT_EQ(exitCode, refusal != nullptr ? 2 : 1) << "refused, or closed without a run";
    for (const char* text : {kCorrupt, static_cast<const char*>(kChanged)}) {
        size_t boxes = 0;
        for (size_t at = transcript.find(text); at != std::string::npos;
             at = transcript.find(text, at + 1))
            ++boxes;
        EXPECT_EQ(boxes, refusal == text ? 1u : 0u) << transcript;
    }
    // Other damage inside the archive is found later, by the walk and the CRC-32s: the dialog
    // comes up.
    EXPECT_EQ(transcript.find("dialog caption=") != std::string::npos, refusal == nullptr)
        << transcript;
}

INSTANTIATE_TEST_SUITE_P(Bytes, Damaged, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                             return std::string(info.param.label);
                         });

// A file that the builder would refuse to make, made by hand: behind the end of setup.sh's DEFLATE
// stream, inside its compressed size, hides a local header that says "echo EVIL". unzip and the
// central directory show "echo good"; --test finds the bytes that the walk and they read apart.
TEST(Damage, TestFindsAnEntryHiddenBehindAStream) {
    TempFolder folder;
    ShellRun made =
        Shell(folder.path(), WithSource("python3 \"$SOURCE/make_archives.py\" hidden-sfx "
                                        "hidden.sfx " +
                                        Quoted(TARVEL_SFX_PROGRAM)));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(Shell(folder.path(), "unzip -p hidden.sfx setup.sh").out, "echo good\n");
    ShellRun test = RunBuilder(folder.path(), "--test hidden.sfx");
    EXPECT_EQ(test.exitCode, 1) << test.out;
    EXPECT_NE(test.out.find("FAILED  entry \"setup.sh\": has 48 bytes behind the end of its "
                            "DEFLATE stream"),
              std::string::npos)
        << test.out;
    EXPECT_NE(test.out.find("ok      program and configuration block"), std::string::npos)
        << "the file is whole but for the hidden entry: " << test.out;
}

TEST(Damage, TestAndListRefuseWhatIsNoSelfExtractingFile) {
    TempFolder folder;
    WriteFile(folder / "tree.txt", "text\n");
    ASSERT_EQ(Shell(folder.path(), "zip -q plain.zip tree.txt").exitCode, 0);
    for (const char* option : {"--test", "--list"}) {
        ShellRun plain = RunBuilder(folder.path(), std::string(option) + " plain.zip");
        EXPECT_EQ(plain.exitCode, 1);
        EXPECT_NE(plain.err.find("plain.zip: is not a self-extracting file"), std::string::npos)
            << plain.err;
        ShellRun missing = RunBuilder(folder.path(), std::string(option) + " missing.sfx");
        EXPECT_EQ(missing.exitCode, 1);
        EXPECT_NE(missing.err.find("missing.sfx: cannot open"), std::string::npos) << missing.err;
    }
}

TEST(Damage, ListShowsTheRecordAndEveryEntry) {
    TempFolder folder;
    Built built = BuildSample(folder);
    ShellRun list = RunBuilder(folder.path(), "--list good.sfx");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const std::string zipStart = std::to_string(built.inspection.record.zipStart);
    EXPECT_NE(list.out.find("\nprogram and settings: " + zipStart + " bytes, CRC-32 " +
                            sfxmake::Hex32(built.inspection.record.stubCrc) +
                            " (checked at start-up"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("\narchive: from byte " + zipStart + ", its end record at byte " +
                            std::to_string(built.inspection.endOffset) + " (checked at start-up)"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("\ndialog: 3D controls look\nsettings: none\n"), std::string::npos)
        << list.out;
    for (const char* line :
         {"deflate", "docs/readme.txt", "stored", "bin/noise.bin", "folder", "empty/", "9 entries"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line << "\n" << list.out;
}

} // namespace

namespace {

// A file cut short before its end record is turned away at start-up, unless the builder was told
// to leave the end-record check out.
TEST(Damage, EndRecordCutOffIsCheckedUnlessTurnedOff) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    for (bool check : {true, false}) {
        ShellRun built = RunBuilder(folder.path(),
                                    std::string(check ? "" : "--no-end-check ") + "whole.sfx tree");
        ASSERT_EQ(built.exitCode, 0) << built.err;
        std::vector<uint8_t> bytes = ReadBytes(folder / "whole.sfx");
        bytes.erase(bytes.end() - 22, bytes.end()); // the end record, without comment
        WriteFile(folder / "cut.sfx", bytes);
        Shell(folder.path(), "chmod 755 cut.sfx");
        int exitCode = -1;
        std::string transcript = RunSelfExtractor(folder.path(), folder / "cut.sfx", &exitCode);
        EXPECT_EQ(exitCode, check ? 2 : 1) << "refused, or closed without a run";
        EXPECT_EQ(transcript.find(kChanged) != std::string::npos, check) << transcript;
        EXPECT_EQ(transcript.find(sfx::kHeaderCorruptText), std::string::npos) << transcript;
        ShellRun test = RunBuilder(folder.path(), "--test cut.sfx");
        EXPECT_EQ(test.exitCode, 1) << test.out;
    }
}

} // namespace
