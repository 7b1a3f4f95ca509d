// The Windows program under Wine, driven through its script interface on the real windows: the
// same scenarios as the Linux program's, judged by the transcript and by the files written.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/wine_support.h"

using namespace tarvel_test;
namespace fs = std::filesystem;

namespace {

constexpr char kTitle[] = "Tarvel Self-Extractor";

// A tree with a text, a binary and a folder, zipped by Info-ZIP, and unzip's own extraction of it.
class Scenario : public UnderWine {
  protected:
    void SetUp() override {
        UnderWine::SetUp();
        if (IsSkipped()) return;
        PutFile(tree + "/readme.txt", "Read me first.\r\n");
        std::string binary;
        for (uint32_t i = 0, x = 7; i < 70000; ++i)
            binary += static_cast<char>((x = x * 1103515245 + 12345) >> 26);
        PutFile(tree + "/data/table.bin", binary);
        ASSERT_EQ(Shell("cd " + Quoted(tree) + " && zip -q -r " + Quoted(zip) + " ."), 0);
        ASSERT_EQ(Shell("unzip -q " + Quoted(zip) + " -d " + Quoted(folder / "unzip")), 0);
    }

    // A file that proposes folder (in the Windows form) to unzip to.
    std::string BuildTo(const std::string& windowsFolder, std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--folder", windowsFolder});
        return Build("setup.exe", options, {zip});
    }

    std::string tree = folder / "tree";
    std::string zip = folder / "input.zip";
    std::string out = folder / "out";
};

} // namespace

TEST_F(Scenario, StartUpMessageThenTheDialogWithItsValues) {
    std::string program =
        BuildTo("C:\\Target dir", {"--message", "Welcome aboard", "--command", "cmd /c rem"});
    ScriptRun run = Run(program, "wait box Welcome aboard\n"
                                 "answer OK\n"
                                 "wait dialog\n"
                                 "click 2\n");
    ExpectStepsFitted(run);
    EXPECT_EQ(LineStarting(run.transcript, "box "),
              std::string("box owner=none flags=0x0000 title=\"") + kTitle +
                  "\" text=\"Welcome aboard\"");
    EXPECT_EQ(LineStarting(run.transcript, "dialog "),
              "dialog caption=\"Tarvel Self-Extractor - setup.exe\"");
    EXPECT_EQ(Control(run.transcript, 106),
              "control 106 EDIT text=\"C:\\\\Target dir\" visible=1 enabled=1");
    EXPECT_EQ(Control(run.transcript, 102),
              "control 102 BUTTON text=\"&Overwrite Files Without Prompting\" "
              "visible=1 enabled=1 checked=1");
    EXPECT_EQ(Control(run.transcript, 111),
              "control 111 BUTTON text=\"When Done Unzipping &Run: cmd /c rem\" "
              "visible=1 enabled=1 checked=1");
    EXPECT_EQ(LineStarting(run.transcript, "focus "), "focus 106");
    EXPECT_EQ(run.exitCode, 1) << "closed without unzipping";
    EXPECT_EQ(LineFromEnd(run.transcript, 1), "exit 1") << "closed without a run";
}

TEST_F(Scenario, UnzipWritesWhatUnzipWrites) {
    std::string program = BuildTo(WindowsPath(out));
    ScriptRun run = Run(program, "wait dialog\n"
                                 "click 1\n"
                                 "wait box 2 files unzipped successfully\n"
                                 "answer OK\n"
                                 "expect status 2 files unzipped successfully\n"
                                 "click 2\n");
    ExpectStepsFitted(run);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(SameTree(out, folder / "unzip")) << run.Joined();
    EXPECT_EQ(LinesStarting(run.transcript, "status \"Unzipping "),
              (std::vector<std::string>{"status \"Unzipping readme.txt\"",
                                        "status \"Unzipping table.bin\""}));
    EXPECT_NE(LineStarting(run.transcript, "cursor wait"), "");
    // Each file carries its archived time, as unzip sets it.
    for (const char* name : {"readme.txt", "data/table.bin"}) {
        auto ours = fs::last_write_time(out + "/" + name);
        auto theirs = fs::last_write_time(folder / (std::string("unzip/") + name));
        EXPECT_LE(std::chrono::abs(ours - theirs), std::chrono::seconds(2)) << name;
    }
}

TEST_F(Scenario, OverwriteQuestion) {
    struct Case {
        const char* answer;
        const char* kept;   // what readme.txt holds afterwards
        const char* result; // the box at the end, or null when the run is aborted
    } cases[] = {
        {"Yes", "Read me first.\r\n", "2 files unzipped successfully"},
        {"No", "mine", "1 files unzipped successfully"},
        {"Cancel", "mine", nullptr},
    };
    for (const Case& c : cases) {
        fs::remove_all(out);
        PutFile(out + "/readme.txt", "mine");
        std::string steps = std::string("wait dialog\n"
                                        "click 102\n" // ask before overwriting
                                        "click 1\n"
                                        "wait box already exists.  Overwrite file?\n"
                                        "answer ") +
                            c.answer + "\n";
        if (c.result != nullptr)
            steps += std::string("wait box ") + c.result + "\nanswer OK\nclick 2\n";
        ScriptRun run = Run(BuildTo(WindowsPath(out)), steps);
        ExpectStepsFitted(run, c.answer);
        EXPECT_EQ(LineStarting(run.transcript, "box ").rfind("box owner=dialog flags=0x0003 ", 0),
                  0u)
            << run.Joined();
        EXPECT_EQ(ReadText(out + "/readme.txt"), c.kept) << c.answer;
        if (c.result == nullptr) {
            EXPECT_TRUE(run.Has("status \"Unzip Aborted\"")) << run.Joined();
        }
    }
}

TEST_F(Scenario, AbortQuestionDuringARun) {
    std::string big;
    for (uint32_t i = 0, x = 1; i < 400000; ++i)
        big += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    PutFile(folder / "bigtree/big.bin", big);
    std::string bigZip = folder / "big.zip";
    ASSERT_EQ(
        Shell("cd " + Quoted(folder / "bigtree") + " && zip -q -0 " + Quoted(bigZip) + " big.bin"),
        0);
    struct Case {
        const char* answer;
        bool complete;
    } cases[] = {{"Yes", false}, {"No", true}};
    for (const Case& c : cases) {
        fs::remove_all(out);
        PutFile(out + "/big.bin", "older");
        std::string program = Build("big.exe", {"--folder", WindowsPath(out)}, {bigZip});
        std::string steps = std::string("wait dialog\n"
                                        "click 1\n"
                                        "at-poll 5 click 2\n"
                                        "wait box Abort unzip operation?\n"
                                        "answer ") +
                            c.answer + "\n";
        if (c.complete) steps += "wait box 1 files unzipped successfully\nanswer OK\nclick 2\n";
        ScriptRun run = Run(program, steps);
        ExpectStepsFitted(run, c.answer);
        EXPECT_EQ(LineStarting(run.transcript, "box "),
                  std::string("box owner=dialog flags=0x0124 title=\"") + kTitle +
                      "\" text=\"Abort unzip operation?\"");
        if (c.complete) {
            EXPECT_EQ(ReadText(out + "/big.bin"), big);
        } else {
            EXPECT_TRUE(run.Has("status \"Unzip Aborted\"")) << run.Joined();
            // The file being written takes its name only when complete: the older one stays.
            std::string kept = ReadText(out + "/big.bin");
            EXPECT_TRUE(kept == "older") << "big.bin holds " << kept.size() << " bytes";
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1)
            << "no temporary file is left";
    }
}

TEST_F(Scenario, HelpAndAbout) {
    ScriptRun run = Run(BuildTo(WindowsPath(out)),
                        "wait dialog\n"
                        "click 104\n"
                        "wait box To unzip all files in setup.exe press the \"Unzip\" button.\n"
                        "answer OK\n"
                        "click 112\n"
                        "wait box Tarvel Self-Extractor \n"
                        "answer OK\n"
                        "wait dialog\n"
                        "click 2\n");
    ExpectStepsFitted(run);
    std::vector<std::string> boxes = LinesStarting(run.transcript, "box ");
    ASSERT_EQ(boxes.size(), 2u) << run.Joined();
    for (const std::string& box : boxes)
        EXPECT_EQ(box.rfind("box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\"", 0), 0u)
            << box;
    EXPECT_FALSE(fs::exists(out)) << "Help and About unzip nothing";
}

TEST_F(Scenario, RunTarvelOpensTheFileWithTheZipAssociation) {
    std::string program = BuildTo(WindowsPath(out));
    // Without an association: the box that says so, and the dialog stays.
    ScriptRun none = Run(program, "wait dialog\n"
                                  "click 113\n"
                                  "wait box Tarvel not found on your system.\n"
                                  "answer OK\n"
                                  "wait dialog\n"
                                  "click 2\n");
    ExpectStepsFitted(none);
    EXPECT_EQ(LineStarting(none.transcript, "exec "), "");

    ASSERT_EQ(Session().Run("wine reg add 'HKCR\\.zip' /ve /d TarvelTest.Zip /f"), 0);
    ASSERT_EQ(Session().Run("wine reg add 'HKCR\\TarvelTest.Zip\\shell\\open\\command' /ve /d "
                            "'\"C:\\windows\\system32\\hostname.exe\" \"%1\"' /f"),
              0);
    std::string self;
    for (char ch : WindowsPath(program))
        self += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    // The registry's association, then WIN.INI's [Extensions], which comes first. Windows NT
    // keeps that section of WIN.INI in the registry, and so does Wine.
    const std::string extensions =
        "'HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Extensions'";
    struct Case {
        const char* label;
        const char* winIniValue;
        const char* program; // as the transcript writes it
    } cases[] = {
        {"registry", nullptr, "C:\\\\windows\\\\system32\\\\hostname.exe"},
        {"WIN.INI", "C:\\windows\\system32\\whoami.exe ^.zip",
         "C:\\\\windows\\\\system32\\\\whoami.exe"},
        {"WIN.INI, a bare name without its .exe, found in the system folder", "whoami ^.zip",
         "whoami"},
    };
    for (const Case& c : cases) {
        if (c.winIniValue != nullptr) {
            ASSERT_EQ(Session().Run("wine reg add " + extensions + " /v zip /d " +
                                    Quoted(c.winIniValue) + " /f"),
                      0);
        }
        ScriptRun run = Run(program, "wait dialog\nclick 113\n");
        ExpectStepsFitted(run, c.label);
        EXPECT_EQ(LineStarting(run.transcript, "exec "),
                  std::string("exec \"") + c.program + " " + self + "\" -> 33")
            << c.label << "\n"
            << run.Joined();
        EXPECT_TRUE(LinesStarting(run.transcript, "box ").empty()) << c.label << "\n"
                                                                   << run.Joined();
    }
    Session().Run("wine reg delete " + extensions + " /v zip /f");
    Session().Run("wine reg delete 'HKCR\\.zip' /f");
}

// The command is waited for, and its exit status is the program's.
TEST_F(Scenario, CommandAfterUnzippingRunsInTheUnzipToFolder) {
    std::string program =
        BuildTo(WindowsPath(out), {"--command", "cmd /c copy readme.txt ran.txt && exit 7"});
    ScriptRun run = Run(program, "wait dialog\n"
                                 "click 1\n"
                                 "wait box 2 files unzipped successfully\n"
                                 "answer OK\n");
    ExpectStepsFitted(run);
    EXPECT_EQ(LineStarting(run.transcript, "exec "),
              "exec \"cmd /c copy readme.txt ran.txt && exit 7\" -> 33");
    EXPECT_EQ(run.exitCode, 7);
    ASSERT_TRUE(fs::exists(out + "/ran.txt")) << run.Joined();
    EXPECT_EQ(ReadText(out + "/ran.txt"), "Read me first.\r\n");
}

// The command's program is the one just unzipped into the Unzip To folder, whatever lies beside
// the self-extracting file: a bare name is looked for in the current folder first, then in the
// system folders and PATH, never in the running program's own folder, which is where a downloaded
// file lies; a name with a path is taken from the current folder.
TEST_F(Scenario, CommandAfterUnzippingStartsTheUnzippedProgramNotOnePlantedBesideTheFile) {
    const std::string sayWhich = ReadText(TARVEL_SAY_WHICH_EXE);
    for (const char* name : {"app/setup.exe", "app/bin/setup.exe", // the archive's
                             "setup.exe", "bin/setup.exe",         // beside download.exe
                             "onpath/setup.exe", "onpath/tool.exe"})
        PutFile(folder / name, sayWhich);
    std::string app = folder / "app.zip";
    ASSERT_EQ(Shell("cd " + Quoted(folder / "app") + " && zip -q -r " + Quoted(app) + " ."), 0);
    struct Case {
        const char* command;
        std::string ran; // the file that must have run
    } cases[] = {
        {"setup.exe", out + "/setup.exe"},
        {"setup", out + "/setup.exe"},
        {"\"setup.exe\" /quiet", out + "/setup.exe"},
        {"bin\\setup.exe", out + "/bin/setup.exe"},
        {"tool", folder / "onpath/tool.exe"},
    };
    for (const Case& c : cases) {
        fs::remove_all(out);
        std::string program =
            Build("download.exe", {"--folder", WindowsPath(out), "--command", c.command}, {app});
        ScriptRun run =
            RunScript(Session().Windows(program),
                      "wait dialog\n"
                      "click 1\n"
                      "wait box 2 files unzipped successfully\n"
                      "answer OK\n",
                      folder.path().string(), {{"WINEPATH", WindowsPath(folder / "onpath")}}, 120);
        ExpectStepsFitted(run, c.command);
        EXPECT_EQ(run.exitCode, 0) << c.command << "\n" << run.Joined();
        EXPECT_EQ(ReadText(out + "/ran.txt"), WindowsPath(c.ran)) << c.command;
    }
}

// A program that lies only beside the self-extracting file is not found at all.
TEST_F(Scenario, CommandFoundOnlyBesideTheFileIsNotStarted) {
    PutFile(folder / "beside.exe", ReadText(TARVEL_SAY_WHICH_EXE));
    std::string program = BuildTo(WindowsPath(out), {"--command", "beside"});
    ScriptRun run = Run(program, "wait dialog\n"
                                 "click 1\n"
                                 "wait box 2 files unzipped successfully\n"
                                 "answer OK\n"
                                 "wait box Error running command beside\n"
                                 "answer OK\n");
    ExpectStepsFitted(run);
    EXPECT_EQ(LineStarting(run.transcript, "exec "), "exec \"beside\" -> 2");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_FALSE(fs::exists(out + "/ran.txt"));
}

TEST_F(Scenario, DamagedFilesAreTurnedAwayAtStartUp) {
    std::string program = BuildTo(WindowsPath(out));
    std::string bytes = ReadText(program);
    struct Case {
        const char* label;
        std::string file;
        const char* says;
    } cases[] = {
        {"a byte of the program changed",
         bytes.substr(0, 0x50) + static_cast<char>(bytes[0x50] ^ 1) + bytes.substr(0x51),
         "Tarvel Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error"},
        {"cut short before its end record", bytes.substr(0, bytes.size() - 22),
         "ZIP is damaged or has been changed since it was created"},
    };
    for (const Case& c : cases) {
        PutFile(folder / "damaged.exe", c.file);
        ScriptRun run = Run(folder / "damaged.exe", "wait box\nanswer OK\n");
        ExpectStepsFitted(run, c.label);
        EXPECT_EQ(LineStarting(run.transcript, "box "),
                  std::string("box owner=none flags=0x0010 title=\"") + kTitle + "\" text=\"" +
                      c.says + "\"")
            << c.label;
        EXPECT_EQ(LineStarting(run.transcript, "dialog "), "") << c.label;
        EXPECT_EQ(run.exitCode, 2) << c.label;
        EXPECT_FALSE(fs::exists(out)) << c.label;
    }
}
