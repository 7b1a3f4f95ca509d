// The Windows program under Wine, driven through its script interface on the real windows: the
// scenarios that only Windows has (WIN.INI's association, the search for a command's program, the
// libraries loaded late), judged by the transcript and by the files written. Those of both
// programs are the scenario table's (tests/scenarios/).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/wine_support.h"

using namespace tarvel_test;
namespace fs = std::filesystem;

namespace {

// A tree with a text and a folder, zipped by Info-ZIP.
class Scenario : public UnderWine {
  protected:
    void SetUp() override {
        UnderWine::SetUp();
        if (IsSkipped()) return;
        PutFile(tree + "/readme.txt", "Read me first.\r\n");
        PutFile(tree + "/data/table.bin", std::string(5000, 't'));
        ASSERT_EQ(Shell("cd " + Quoted(tree) + " && zip -q -r " + Quoted(zip) + " ."), 0);
    }

    // A file that proposes folder (in the Windows form) to unzip to.
    std::string BuildTo(const std::string& windowsFolder, std::vector<std::string> options = {}) {
        // The options are a copy, so the caller's list stays as it was. The file is always called
        // setup.exe, a name that the caption and the Help text are expected to show.
        options.insert(options.begin(), {"--folder", windowsFolder});
        return Build("setup.exe", options, {zip});
    }

    // The base class, and folder with it, is constructed before these initialisers run. Nothing in
    // the fixture creates out, so a scenario can take its absence as proof that nothing was
    // unzipped.
    std::string tree = folder / "tree";
    std::string zip = folder / "input.zip";
    std::string out = folder / "out";
};

} // namespace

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

    // The extension names a class, and the class's open command says what to start, with %1 where
    // the file goes. This must come after the run above, which needs .zip to have no association.
    ASSERT_EQ(Session().Run("wine reg add 'HKCR\\.zip' /ve /d TarvelTest.Zip /f"), 0);
    ASSERT_EQ(Session().Run("wine reg add 'HKCR\\TarvelTest.Zip\\shell\\open\\command' /ve /d "
                            "'\"C:\\windows\\system32\\hostname.exe\" \"%1\"' /f"),
              0);
    // Doubles the backslashes of the path as the transcript does, so that Z:\a becomes Z:\\a and
    // can be compared directly.
    std::string self;
    for (char ch : WindowsPath(program))
        self += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    // The registry's association, then WIN.INI's [Extensions], which comes first. Windows NT
    // keeps that section of WIN.INI in the registry, and so does Wine.
    const std::string extensions =
        "'HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Extensions'";
    // The order of the rows matters. The first runs with only the registry association in place;
    // the others add an Extensions value while that association still exists, and so prove which
    // of the two wins.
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
            // With /f an existing value is replaced without a question, which the last row needs
            // because the row before has already set zip.
            ASSERT_EQ(Session().Run("wine reg add " + extensions + " /v zip /d " +
                                    Quoted(c.winIniValue) + " /f"),
                      0);
        }
        // No step closes the dialog here, unlike the run without an association, where the dialog
        // stays and needs its click.
        ScriptRun run = Run(program, "wait dialog\nclick 113\n");
        ExpectStepsFitted(run, c.label);
        // The exec line ends in 33 when the program was started and in 2 when it was not found.
        // The expected command has the file's full path where the association has %1 or ^.zip.
        EXPECT_EQ(LineStarting(run.transcript, "exec "),
                  std::string("exec \"") + c.program + " " + self + "\" -> 33")
            << c.label << "\n"
            << run.Joined();
        EXPECT_TRUE(LinesStarting(run.transcript, "box ").empty()) << c.label << "\n"
                                                                   << run.Joined();
    }
    // Later tests use the same registry, so both associations go. The class TarvelTest.Zip
    // remains, but no extension points to it any more.
    Session().Run("wine reg delete " + extensions + " /v zip /f");
    Session().Run("wine reg delete 'HKCR\\.zip' /f");
}

// The command's program is the one just unzipped into the Unzip To folder, whatever lies beside
// the self-extracting file: a bare name is looked for in the current folder first, then in the
// system folders and PATH, never in the running program's own folder, which is where a downloaded
// file lies; a name with a path is taken from the current folder.
TEST_F(Scenario, CommandAfterUnzippingStartsTheUnzippedProgramNotOnePlantedBesideTheFile) {
    // The same program is put in every place. It leaves its own path in ran.txt in the current
    // folder, and that path is the only thing that tells which copy was started.
    const std::string sayWhich = ReadText(TARVEL_SAY_WHICH_EXE);
    for (const char* name : {"app/setup.exe", "app/bin/setup.exe", // the archive's
                             "setup.exe", "bin/setup.exe",         // beside download.exe
                             "onpath/setup.exe", "onpath/tool.exe"})
        PutFile(folder / name, sayWhich);
    std::string app = folder / "app.zip";
    ASSERT_EQ(Shell("cd " + Quoted(folder / "app") + " && zip -q -r " + Quoted(app) + " ."), 0);
    // The first four commands have a match in the archive and must not reach the copies elsewhere.
    // The last, tool, lies only in onpath, which shows that the search does go on to PATH.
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
        // Also removes the ran.txt of the case before, which could otherwise pass for the result
        // of this one.
        fs::remove_all(out);
        std::string program =
            Build("download.exe", {"--folder", WindowsPath(out), "--command", c.command}, {app});
        // Run passes no environment, so RunScript is called directly to set WINEPATH, through
        // which Wine adds onpath to the Windows PATH. The other arguments are those Run would
        // give.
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
    // Unzipping itself succeeds and is reported first; the error box follows only when the command
    // cannot be started.
    ScriptRun run = Run(program, "wait dialog\n"
                                 "click 1\n"
                                 "wait box 2 files unzipped successfully\n"
                                 "answer OK\n"
                                 "wait box Error running command beside\n"
                                 "answer OK\n");
    ExpectStepsFitted(run);
    // The code from the failed start also becomes the program's exit status.
    EXPECT_EQ(LineStarting(run.transcript, "exec "), "exec \"beside\" -> 2");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_FALSE(fs::exists(out + "/ran.txt"));
}

// Libraries loaded after start-up come from the system folder only, never from the folder that a
// download lies in. Wine's user32 loads its display driver by a bare name when the first window
// is made, as Windows' own loads libraries of its own late; the planted one beside the file would
// be found first by a search that still took the program's folder, and Wine takes a library from
// there before its own where WINEDLLOVERRIDES says n,b.
TEST_F(Scenario, ALibraryPlantedBesideTheFileIsNotLoaded) {
    const std::string planted = folder / "winex11.drv";
    PutFile(planted, ReadText(TARVEL_PLANTED_DLL));
    std::string program = BuildTo(WindowsPath(out));
    ScriptRun run = RunScript(Session().Windows(program),
                              "wait dialog\n"
                              "click 1\n"
                              "wait box 2 files unzipped successfully\n"
                              "answer OK\n"
                              "click 2\n",
                              folder.path().string(),
                              {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winex11.drv=n,b"}}, 120);
    ExpectStepsFitted(run);
    EXPECT_EQ(run.exitCode, 0) << run.Joined();
    EXPECT_FALSE(fs::exists(planted + ".loaded")) << "the planted library was loaded";
}

// The program as built, with no archive behind it, says what it is, as the Linux program does,
// wherever it has standard error: started by a console, a script or a build, with or without
// arguments. Started as Explorer starts it, with no console and no standard handles, it says so in
// a box. Either way it ends with 2, and unzips nothing.
TEST_F(UnderWine, TheBareProgramSaysWhatItIsOnStandardErrorOrInABox) {
    const std::string words = "this is the program that tarvel-sfx-make puts in front of an "
                              "archive; see tarvel-sfx-make --help";
    const std::string wine = Session().Windows(TARVEL_SFX_EXE).command[0];
    const struct {
        const char* label;
        std::vector<std::string> command;
        const char* steps;
        std::string err;
        std::vector<std::string> boxes;
    } cases[] = {
        {"with standard error, no arguments",
         {wine, TARVEL_SFX_EXE},
         "",
         "tarvel-sfx: " + words + "\n",
         {}},
        {"with standard error, a listing",
         {wine, TARVEL_SFX_EXE, "--list"},
         "",
         "tarvel-sfx: " + words + "\n",
         {}},
        {"with standard error, an unzip",
         {wine, TARVEL_SFX_EXE, "-d", "out"},
         "",
         "tarvel-sfx: " + words + "\n",
         {}},
        {"as Explorer starts it",
         {wine, TARVEL_START_DETACHED_EXE, WindowsPath(TARVEL_SFX_EXE)},
         "wait box\nanswer OK\n",
         "",
         {words}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptRun run = RunScript({c.command, Session().Environment()}, c.steps,
                                  folder.path().string(), {}, 120);
        ExpectStepsFitted(run);
        EXPECT_EQ(run.exitCode, 2) << run.Joined();
        EXPECT_EQ(run.stderrText, c.err);
        EXPECT_EQ(BoxTexts(run.transcript), c.boxes) << run.Joined();
        EXPECT_FALSE(fs::exists(folder / "out"));
    }
}
