// Whole self-extracting files, made by the builder from archives of real tools and run as the
// user runs them under the script front end: what they write matches unzip, and the status line
// names every file written.
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run_fixture.h"
#include "support/process.h"
#include "support/script_run.h"
#include "support/sfx_build.h"

using namespace fixture;

namespace {

std::string BuildSetup(const TempFolder& temp, const std::string& zip, const std::string& folder) {
    return BuildSfx(temp / "setup.exe", {zip}, SfxOptions().Folder(folder));
}

std::map<std::string, std::string> Environment(const TempFolder& temp) {
    mkdir((temp / "home").c_str(), 0777);
    return {{"HOME", temp / "home"}, {"TEMP", ""}, {"TARVEL_SFX_WIN_INI", temp / "win.ini"}};
}

ScriptRun RunSetup(const TempFolder& temp, const std::string& program, const std::string& steps) {
    return RunScript(program, steps, temp.path(), Environment(temp));
}

} // namespace

TEST(SelfExtractingFile, WritesWhatUnzipWrites) {
    TempFolder temp;
    mkdir((temp / "src").c_str(), 0777);
    mkdir((temp / "src/docs").c_str(), 0777);
    mkdir((temp / "src/docs/empty").c_str(), 0777);
    WriteFile(temp / "src/readme.txt", std::string(30000, 'r') + Noise(5000, 1));
    WriteFile(temp / "src/docs/noise.bin", Noise(100000, 2));
    WriteFile(temp / "src/docs/zero.txt", "");
    // Odd seconds, which only the extended timestamp that zip writes holds.
    for (const char* name :
         {"readme.txt", "docs/noise.bin", "docs/zero.txt", "docs/empty", "docs"}) {
        struct timeval times[2] = {{1600000001, 0}, {1600000001, 0}};
        ASSERT_EQ(utimes((temp / "src/" + name).c_str(), times), 0);
    }
    std::string zip = temp / "in.zip";
    ASSERT_EQ(Shell("cd " + Quoted(temp / "src") + " && zip -qr -9 " + Quoted(zip) + " ."), 0);
    std::string program = BuildSetup(temp, zip, temp / "ours");
    ScriptRun run = RunSetup(temp, program,
                             "wait dialog\n"
                             "click 1\n"
                             "wait box 3 files unzipped successfully\n"
                             "answer OK\n"
                             "click 2\n");
    ExpectStepsFitted(run);
    EXPECT_THAT(run.transcript, testing::Contains("status \"Unzipping noise.bin\""))
        << run.Joined();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(Shell("unzip -qq " + Quoted(zip) + " -d " + Quoted(temp / "theirs")), 0);
    for (const char* name : {"readme.txt", "docs/noise.bin", "docs/zero.txt"})
        EXPECT_TRUE(ReadText(temp / "ours/" + name) == ReadText(temp / "theirs/" + name)) << name;
    for (const char* name : {"readme.txt", "docs/noise.bin", "docs/zero.txt", "docs/empty", "docs"})
        EXPECT_EQ(ModifiedAt(temp / "ours/" + name), 1600000001) << name;
    EXPECT_EQ(ListTree(temp / "ours"), ListTree(temp / "theirs"));
}

// The status line shows a file name too long for it by its tail, so the sentence stays whole.
TEST(SelfExtractingFile, TheStatusLineShortensALongName) {
    TempFolder temp;
    std::string name = std::string(120, 'n') + "-tail.txt";
    mkdir((temp / "src").c_str(), 0777);
    WriteFile(temp / "src/" + name, "x");
    std::string zip = temp / "in.zip";
    ASSERT_EQ(
        Shell("cd " + Quoted(temp / "src") + " && zip -q " + Quoted(zip) + " " + Quoted(name)), 0);
    ScriptRun run = RunSetup(
        temp, BuildSetup(temp, zip, temp / "ours"),
        "wait dialog\nclick 1\nwait box 1 files unzipped successfully\nanswer OK\nclick 2\n");
    std::string status;
    for (const std::string& line : run.transcript)
        if (line.rfind("status \"Unzipping ", 0) == 0) status = line;
    std::string shown = "Unzipping ..." + name.substr(name.size() - (99 - 13));
    EXPECT_EQ(status, "status \"" + shown + "\"") << run.Joined();
    EXPECT_EQ(ReadText(temp / "ours/" + name), "x");
}

// Unzipping into the folder that holds the self-extracting file, from an archive that holds a
// file of its name: the running program is in use, passed over on OK, and stays intact.
TEST(SelfExtractingFile, ItsOwnFileIsInUse) {
    TempFolder temp;
    mkdir((temp / "src").c_str(), 0777);
    WriteFile(temp / "src/setup.exe", "not the program");
    WriteFile(temp / "src/other.txt", "other");
    std::string zip = temp / "in.zip";
    ASSERT_EQ(
        Shell("cd " + Quoted(temp / "src") + " && zip -q " + Quoted(zip) + " setup.exe other.txt"),
        0);
    std::string program = BuildSetup(temp, zip, temp.path());
    std::string before = ReadText(program);
    ScriptRun run = RunSetup(temp, program,
                             "wait dialog\n"
                             "click 1\n"
                             "wait box File " +
                                 program +
                                 " is in use by the system.  Skipping ...\n"
                                 "answer OK\n"
                                 "wait box 1 files unzipped successfully\n"
                                 "answer OK\n"
                                 "click 2\n");
    ExpectStepsFitted(run);
    EXPECT_TRUE(ReadText(program) == before);
    EXPECT_EQ(ReadText(temp / "other.txt"), "other");
}

// A backslash is an ordinary character of a POSIX name, and a path may be far longer than the
// Windows 3.x buffers: an intact file opens and checks whatever its path, and shows its own name.
TEST(SelfExtractingFile, RunsFromAnyPathItCanHave) {
    TempFolder temp;
    mkdir((temp / "src").c_str(), 0777);
    WriteFile(temp / "src/a.txt", "a");
    std::string zip = temp / "in.zip";
    ASSERT_EQ(Shell("cd " + Quoted(temp / "src") + " && zip -q " + Quoted(zip) + " a.txt"), 0);
    std::string built = BuildSetup(temp, zip, temp / "ours");
    std::string deep = temp / "we\\ird";
    for (int i = 0; i < 6; ++i)
        deep += "/" + std::string(60, static_cast<char>('a' + i));
    ASSERT_EQ(Shell("mkdir -p " + Quoted(deep)), 0);
    struct Case {
        const char* label;
        std::string path;
    } cases[] = {
        {"a backslash in its name", temp / "set\\up.exe"},
        {"a path of more than 400 characters", deep + "/setup.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(Shell("cp " + Quoted(built) + " " + Quoted(c.path)), 0);
        ScriptRun run = RunSetup(
            temp, c.path,
            "wait dialog\nclick 1\nwait box 1 files unzipped successfully\nanswer OK\nclick 2\n");
        ExpectStepsFitted(run);
        std::string name = c.path.substr(c.path.rfind('/') + 1);
        EXPECT_EQ(QuotedField(LineStarting(run.transcript, "dialog "), "caption"),
                  "Tarvel Self-Extractor - " + name);
        EXPECT_EQ(ReadText(temp / "ours/a.txt"), "a");
        ASSERT_EQ(Shell("rm -rf " + Quoted(temp / "ours")), 0);
    }
}

// The builder's command reaches the program it starts byte for byte, backslashes included.
TEST(SelfExtractingFile, TheCommandKeepsItsBackslashes) {
    TempFolder temp;
    mkdir((temp / "src").c_str(), 0777);
    WriteFile(temp / "src/a.txt", "a");
    std::string zip = temp / "in.zip";
    ASSERT_EQ(Shell("cd " + Quoted(temp / "src") + " && zip -q " + Quoted(zip) + " a.txt"), 0);
    std::string program =
        BuildSfx(temp / "setup.exe", {zip},
                 SfxOptions().Folder(temp / "ours").Command("sh -c \"printf 'a\\tb' > ran.txt\""));
    ScriptRun run = RunSetup(temp, program,
                             "wait dialog\nclick 1\nwait box unzipped successfully\nanswer OK\n");
    ExpectStepsFitted(run);
    ASSERT_TRUE(WaitForFile(temp / "ours/ran.txt")) << run.Joined();
    EXPECT_EQ(ReadText(temp / "ours/ran.txt"), "a\tb");
}

// The user stops the run while a file is being written: the file is dropped, and the one that
// stood at its name stays as it was.
TEST(SelfExtractingFile, AnAbortLeavesTheOlderFile) {
    TempFolder temp;
    mkdir((temp / "src").c_str(), 0777);
    WriteFile(temp / "src/f.bin", Noise(200000, 2));
    std::string zip = temp / "in.zip";
    ASSERT_EQ(Shell("cd " + Quoted(temp / "src") + " && zip -q -0 " + Quoted(zip) + " f.bin"), 0);
    mkdir((temp / "ours").c_str(), 0777);
    WriteFile(temp / "ours/f.bin", "older");
    ScriptRun run = RunSetup(temp, BuildSetup(temp, zip, temp / "ours"),
                             "wait dialog\nclick 1\nat-poll 3 click 2\n"
                             "wait box Abort unzip operation?\nanswer Yes\n");
    ExpectStepsFitted(run);
    EXPECT_THAT(run.transcript, testing::Contains("status \"Unzip Aborted\"")) << run.Joined();
    EXPECT_EQ(ReadText(temp / "ours/f.bin"), "older");
    EXPECT_THAT(Listing(temp / "ours"), testing::ElementsAre("f.bin"));
}

// Killed while it writes a file, the program leaves nothing of that file, and the one that stood
// at its name stays as it was: the new file has no name until it is complete.
TEST(SelfExtractingFile, KilledMidFileLeavesNoPartialFile) {
    TempFolder temp;
    ZipWriter zip;
    zip.Add(
        {.name = "big.bin", .data = std::string(256 << 20, '\0'), .method = zip::kMethodDeflated});
    WriteFile(temp / "in.zip", zip.Finish());
    std::string program = BuildSetup(temp, temp / "in.zip", temp / "ours");
    mkdir((temp / "ours").c_str(), 0777);
    WriteFile(temp / "ours/big.bin", "older");
    WriteFile(temp / "steps", "wait dialog\nclick 1\n");
    std::string transcript = temp / "transcript";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TARVEL_SFX_UI", "script", 1);
        setenv("TARVEL_SFX_SCRIPT", (temp / "steps").c_str(), 1);
        setenv("TARVEL_SFX_TRANSCRIPT", transcript.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool writing = false;
    for (int i = 0; i < 10000 && !writing; ++i) {
        writing = ReadText(transcript).find("status \"Unzipping big.bin\"") != std::string::npos;
        if (!writing) usleep(1000);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(writing) << ReadText(transcript);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    EXPECT_EQ(ReadText(temp / "ours/big.bin"), "older");
    EXPECT_THAT(Listing(temp / "ours"), testing::ElementsAre("big.bin"));
}

// The builder records each file's permission bits, and the program gives them back: a script
// stays executable and runs as the command after unzipping, a private file stays private.
TEST(SelfExtractingFile, KeepsThePermissionsTheBuilderRecorded) {
    TempFolder temp;
    PutFile(temp / "app/install.sh", "#!/bin/sh\necho ran > ran.txt\n", 0755);
    PutFile(temp / "app/secret.txt", "secret", 0600);
    PutFile(temp / "app/plain.txt", "plain", 0644);
    std::string program = BuildSfx(temp / "setup.exe", {temp / "app"},
                                   SfxOptions().Folder(temp / "ours").Command("./install.sh"));
    mode_t old = umask(022);
    ScriptRun run = RunSetup(temp, program,
                             "wait dialog\nclick 1\nwait box unzipped successfully\nanswer OK\n");
    umask(old);
    ExpectStepsFitted(run);
    ASSERT_TRUE(WaitForFile(temp / "ours/ran.txt")) << run.Joined();
    EXPECT_EQ(run.exitCode, 0);
    struct Case {
        const char* name;
        mode_t mode;
    } cases[] = {{"install.sh", 0755}, {"secret.txt", 0600}, {"plain.txt", 0644}};
    for (const Case& c : cases) {
        struct stat info;
        ASSERT_EQ(stat((temp / "ours/" + std::string(c.name)).c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
    }
}

// A DOS time that the clocks skip in spring, or show twice in autumn, is taken with the offset in
// force before the change, by one rule east and west of UTC and south of the equator: 02:30 in the
// hour skipped is 03:30 summer time, 01:30 shown twice its first showing.
TEST(SelfExtractingFile, TimesInAChangeOfTheClocksTakeTheOffsetBeforeIt) {
    auto dos = [](int year, int month, int day, int hour, int minute) {
        return std::pair<uint16_t, uint16_t>(
            static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day),
            static_cast<uint16_t>(hour << 11 | minute << 5));
    };
    struct Case {
        const char* zone;
        std::pair<uint16_t, uint16_t> gap, overlap; // date, time
        time_t gapAt, overlapAt;
    } cases[] = {
        {"America/New_York", dos(2024, 3, 10, 2, 30), dos(2024, 11, 3, 1, 30), 1710055800,
         1730611800},
        {"Europe/Berlin", dos(2024, 3, 31, 2, 30), dos(2024, 10, 27, 2, 30), 1711848600,
         1729989000},
        {"Australia/Sydney", dos(2024, 10, 6, 2, 30), dos(2024, 4, 7, 2, 30), 1728145800,
         1712417400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        TempFolder temp;
        ZipWriter zip;
        zip.Add({.name = "gap.txt", .data = "g", .modTime = c.gap.second, .modDate = c.gap.first});
        zip.Add({.name = "overlap.txt",
                 .data = "o",
                 .modTime = c.overlap.second,
                 .modDate = c.overlap.first});
        WriteFile(temp / "in.zip", zip.Finish());
        std::string program = BuildSetup(temp, temp / "in.zip", temp / "ours");
        std::map<std::string, std::string> environment = Environment(temp);
        environment["TZ"] = c.zone;
        ScriptRun run = RunScript(program,
                                  "wait dialog\nclick 1\nwait box 2 files unzipped successfully\n"
                                  "answer OK\nclick 2\n",
                                  temp.path(), environment);
        ExpectStepsFitted(run);
        EXPECT_EQ(ModifiedAt(temp / "ours/gap.txt"), c.gapAt);
        EXPECT_EQ(ModifiedAt(temp / "ours/overlap.txt"), c.overlapAt);
    }
}
