// Archives in forms that the walk cannot read as they stand (ZIP64 records where every value fits
// in 32 bits, a prefix in front of the archive, a folder entry that carries a DEFLATE stream) are
// rewritten into plain records that every tool reads, keeping the archive comment.
#include <gtest/gtest.h>

#include "builder_support.h"
#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/sfx_inspect.h"

using namespace builder_test;

namespace {

struct Form {
    const char* label;
    const char* command; // writes in.zip in a folder that holds the sample tree/
    size_t entries;
};

const Form kForms[] = {
    {"Zip64LocalHeaderFromPython", "python3 \"$SOURCE/make_archives.py\" zip64-local in.zip", 2},
    {"Zip64EndRecordFromInfoZip", "cd tree && zip -q -fz -r ../in.zip docs", 4},
    {"Zip64FromStandardInput", "cat tree/docs/readme.txt | zip -q - - > in.zip", 1},
    {"PrefixInFront",
     "cd tree && zip -q -r ../plain.zip docs && cd .. && head -c 3000 /dev/urandom > in.zip && "
     "cat plain.zip >> in.zip",
     4},
    {"FolderEntryWithData", "python3 \"$SOURCE/make_archives.py\" folder-data in.zip", 2},
    // The central directory ends in a digital signature record, which readers pass over.
    {"SignatureBehindTheDirectory", "python3 \"$SOURCE/make_archives.py\" signed-directory in.zip",
     3},
    // Far beyond Windows 3.x's 261 bytes, within what Linux writes.
    {"NameOf3999Bytes", "python3 \"$SOURCE/make_archives.py\" longpath-fits in.zip", 2},
};

void PrintTo(const Form& form, std::ostream* out) {
    *out << form.label;
}

class ArchiveForms : public testing::TestWithParam<Form> {};

TEST_P(ArchiveForms, BecomePlainRecordsThatEveryToolReads) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    ShellRun made = Shell(folder.path(), WithSource(GetParam().command));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ShellRun built = RunBuilder(folder.path(), "out.sfx in.zip");
    ASSERT_EQ(built.exitCode, 0) << built.err;

    EXPECT_EQ(Shell(folder.path(), "unzip -tq out.sfx").exitCode, 0);
    ShellRun plain = Shell(folder.path(),
                           WithSource("python3 \"$SOURCE/make_archives.py\" check-plain out.sfx"));
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    ShellRun test = RunBuilder(folder.path(), "--test out.sfx");
    EXPECT_EQ(test.exitCode, 0) << test.out;
    sfxmake::InputFile file(folder / "out.sfx");
    EXPECT_EQ(sfxmake::Inspect(file).entries.size(), GetParam().entries);
    // The same files come out of the input and of the rewritten archive.
    ShellRun same = Shell(folder.path(),
                          "unzip -q in.zip -d a 2>/dev/null; unzip -q out.sfx -d b && diff -r a b");
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
}

INSTANTIATE_TEST_SUITE_P(Inputs, ArchiveForms, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<Form>& info) {
                             return std::string(info.param.label);
                         });

TEST(ArchiveForms, TheArchiveCommentIsKept) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    ASSERT_EQ(
        Shell(folder.path(), "cd tree && echo 'the archive comment' | zip -q -z -r ../in.zip docs")
            .exitCode,
        0);
    ASSERT_EQ(RunBuilder(folder.path(), "out.sfx in.zip").exitCode, 0);
    ShellRun comment = Shell(folder.path(), "unzip -z out.sfx");
    EXPECT_NE(comment.out.find("the archive comment"), std::string::npos) << comment.out;
}

} // namespace
