// The questions of a run, answered through the window system's script front end: overwriting
// an existing file, a file in use, and the status line that names each file.
#include <string>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archive/entry.h"
#include "run_fixture.h"

using namespace fixture;
using testing::ElementsAre;

namespace {

std::string OverwriteText(const std::string& path) {
    return "File " + path + " already exists.  Overwrite file?";
}

} // namespace

// Yes writes, No passes over and the run goes on, Cancel ends the run with code 1 and leaves
// the entries after it alone. Only plain files are asked about.
TEST(Overwrite, YesNoAndCancel) {
    TempFolder temp;
    mkdir((temp / "out").c_str(), 0777);
    for (const char* name : {"yes.txt", "no.txt", "cancel.txt", "after.txt"})
        WriteFile(temp / "out/" + name, "old");
    SelfExtractor sfx(temp, "wait box " + OverwriteText(temp / "out/yes.txt") + "\nanswer Yes\n" +
                                "wait box " + OverwriteText(temp / "out/no.txt") + "\nanswer No\n" +
                                "wait box " + OverwriteText(temp / "out/cancel.txt") +
                                "\nanswer Cancel\n");
    ZipWriter zip;
    for (const char* name : {"yes.txt", "no.txt", "fresh.txt", "cancel.txt", "after.txt"})
        zip.Add({.name = name, .data = "new", .method = zip::kMethodDeflated});
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(temp / "out", false), 1);
    EXPECT_EQ(sfx::filesUnzipped, 2);
    EXPECT_EQ(ReadText(temp / "out/yes.txt"), "new");
    EXPECT_EQ(ReadText(temp / "out/no.txt"), "old");
    EXPECT_EQ(ReadText(temp / "out/fresh.txt"), "new");
    EXPECT_EQ(ReadText(temp / "out/cancel.txt"), "old");
    EXPECT_EQ(ReadText(temp / "out/after.txt"), "old");
    EXPECT_EQ(sfx::outputFile, 0);
    EXPECT_THAT(sfx.ScriptErrors(), testing::IsEmpty());
}

// The folders of a file are made before the question, whatever its answer.
TEST(Overwrite, FoldersAreMadeBeforeTheQuestion) {
    TempFolder temp;
    SelfExtractor sfx(temp, "wait box already exists\nanswer No\n");
    mkdir((temp / "out").c_str(), 0777);
    WriteFile(temp / "out/x.txt", "old");
    ZipWriter zip;
    zip.Add({.name = "new/folder/y.txt", .data = "y"});
    zip.Add({.name = "x.txt", .data = "new"});
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(temp / "out", false), 0);
    EXPECT_THAT(ListTree(temp / "out"),
                ElementsAre("new/", "new/folder/", "new/folder/y.txt", "x.txt"));
    EXPECT_EQ(ReadText(temp / "out/x.txt"), "old");
    EXPECT_THAT(sfx.ScriptErrors(), testing::IsEmpty());
}

// Nothing stands where a file goes whose folders the run has only just made, so nothing is asked.
TEST(Overwrite, NoQuestionForAFileInFoldersNotThereYet) {
    TempFolder temp;
    SelfExtractor sfx(temp); // a question would be answered Cancel
    ZipWriter zip;
    zip.Add({.name = "fresh/deep/new.txt", .data = "new"});
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(temp / "out", false), 0);
    EXPECT_EQ(ReadText(temp / "out/fresh/deep/new.txt"), "new");
    EXPECT_THAT(sfx.Boxes(), testing::IsEmpty());
}

// Cancel at message 1 ends the run with code 1; nothing has been made for the entry.
TEST(InUse, CancelEndsTheRun) {
    TempFolder temp;
    SelfExtractor sfx(temp, "wait box is in use by the system\nanswer Cancel\n");
    sfx::isWindows95 = 1;
    std::string program = RunningProgram();
    ASSERT_FALSE(program.empty());
    ZipWriter zip;
    zip.Add({.name = program.substr(program.rfind('/') + 1), .data = "not the program"});
    zip.Add({.name = "later.txt", .data = "later"});
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(program.substr(0, program.rfind('/')), true), 1);
    EXPECT_EQ(sfx::filesUnzipped, 0);
    EXPECT_THAT(sfx.ScriptErrors(), testing::IsEmpty());
}
