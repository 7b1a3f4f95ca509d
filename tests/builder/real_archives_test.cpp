// Self-extracting files made from archives that real tools write (to files and to pipes) and from
// folders open in other tools, pass the builder's own test and the program's self-check, and hold
// the archive in the form the program's walk reads: local headers with the real CRC and sizes, no
// descriptors, records end to end.
#include <gtest/gtest.h>

#include "builder_support.h"
#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/sfx_inspect.h"

using namespace builder_test;

namespace {

class RealArchives : public testing::TestWithParam<Maker> {};

TEST_P(RealArchives, OpenInOtherToolsAndPassEveryCheck) {
    TempFolder folder;
    std::string input = MakeInput(folder, GetParam());
    if (HasFailure()) return;
    ShellRun built = RunBuilder(folder.path(), "out.sfx " + input);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(built.err, "");

    ShellRun unzip = Shell(folder.path(), "unzip -tq out.sfx");
    EXPECT_EQ(unzip.exitCode, 0) << unzip.out << unzip.err;
    ShellRun python =
        Shell(folder.path(), "python3 -c \"import zipfile, sys; "
                             "sys.exit(zipfile.ZipFile('out.sfx').testzip() is not None)\"");
    EXPECT_EQ(python.exitCode, 0) << python.err;
    ShellRun bsdtar = Shell(folder.path(), "bsdtar -tf out.sfx");
    EXPECT_EQ(bsdtar.exitCode, 0) << bsdtar.err;
    EXPECT_NE(bsdtar.out.find("docs/deep/note.txt"), std::string::npos) << bsdtar.out;

    // What other tools unpack is the tree it was made from, empty folder included.
    ShellRun unpacked =
        Shell(folder.path(), "unzip -q out.sfx -d unpacked && diff -r tree unpacked");
    EXPECT_EQ(unpacked.exitCode, 0) << unpacked.out << unpacked.err;

    ShellRun test = RunBuilder(folder.path(), "--test out.sfx");
    EXPECT_EQ(test.exitCode, 0) << test.out;

    // The walk's form, record by record.
    sfxmake::InputFile file(folder / "out.sfx");
    sfxmake::Inspection inspection = sfxmake::Inspect(file);
    EXPECT_EQ(inspection.walkProblem, "");
    EXPECT_EQ(inspection.entries.size(), 9u) << "5 files and 4 folders";
    EXPECT_EQ(inspection.entries.front().offset, inspection.record.zipStart);
    EXPECT_EQ(inspection.endOfArchive, file.Size()) << "nothing behind the end record";
    EXPECT_EQ(inspection.record.endRecordOffset, inspection.endOffset);
    for (const sfxmake::WalkedEntry& walked : inspection.entries) {
        EXPECT_FALSE(walked.descriptor) << walked.entry.name;
        if (walked.entry.IsFolder()) {
            EXPECT_EQ(walked.entry.compressedSize, 0u) << walked.entry.name;
        }
    }

    ExpectStarts(folder.path(), folder / "out.sfx");
}

INSTANTIATE_TEST_SUITE_P(Tools, RealArchives, testing::ValuesIn(kArchiveMakers),
                         [](const testing::TestParamInfo<Maker>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
