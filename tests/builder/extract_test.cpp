// Built from the archive of each real tool (and from a folder), the self-extracting file unpacks
// under the script front end to the same files as unzip gives from the same file.
#include <gtest/gtest.h>

#include "builder_support.h"

using namespace builder_test;

namespace {

class Extracted : public testing::TestWithParam<Maker> {};

TEST_P(Extracted, ToTheSameFilesAsUnzip) {
    TempFolder folder;
    std::string input = MakeInput(folder, GetParam());
    if (HasFailure()) return;
    ShellRun built =
        RunBuilder(folder.path(), "--folder " + Quoted(folder / "by-sfx") + " out.sfx " + input);
    ASSERT_EQ(built.exitCode, 0) << built.err;

    int exitCode = -1;
    std::string transcript =
        RunSelfExtractor(folder.path(), folder / "out.sfx", &exitCode,
                         "wait dialog\nclick 1\nwait box 5 files unzipped successfully\n"
                         "answer OK\nclick 2\n");
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(transcript.find("script-error"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("5 files unzipped successfully"), std::string::npos) << transcript;

    ShellRun same = Shell(folder.path(), "unzip -q out.sfx -d by-unzip && diff -r by-unzip by-sfx");
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err << transcript;
}

INSTANTIATE_TEST_SUITE_P(Tools, Extracted, testing::ValuesIn(kArchiveMakers),
                         [](const testing::TestParamInfo<Maker>& info) {
                             return std::string(info.param.label);
                         });

} // namespace

namespace {

// The folder, the command and the message given to the builder are what the person who runs the
// file sees, and the command runs in the folder after unzipping.
TEST(Extracted, TheSettingsReachTheDialogAndTheCommandRuns) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    WriteFile(folder / "tree/setup.sh", "echo ran > ran.txt\n");
    ShellRun built =
        RunBuilder(folder.path(), "-d " + Quoted(folder / "target") +
                                      " -c 'sh setup.sh' -m 'Read me first' out.sfx tree");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    int exitCode = -1;
    std::string transcript =
        RunSelfExtractor(folder.path(), folder / "out.sfx", &exitCode,
                         "wait box Read me first\nanswer OK\nwait dialog\nclick 1\n"
                         "wait box 6 files unzipped successfully\nanswer OK\n");
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(transcript.find("script-error"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("control 106 EDIT text=\"" + folder / "target" + "\""),
              std::string::npos)
        << transcript;
    // A command of more than 10 characters stands on a line of its own below the check box.
    EXPECT_NE(
        transcript.find(
            "control 111 BUTTON text=\"When Done Unzipping &Run: \" visible=1 enabled=1 checked=1"),
        std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("control 103 STATIC text=\"sh setup.sh\""), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("exec \"sh setup.sh\""), std::string::npos) << transcript;
    // The command runs on its own; give it a moment.
    ShellRun ran = Shell(folder.path(),
                         "for i in $(seq 50); do [ -e target/ran.txt ] && break; sleep 0.1; done; "
                         "cat target/ran.txt");
    EXPECT_EQ(ran.out, "ran\n") << transcript;
}

} // namespace
