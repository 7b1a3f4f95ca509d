// Run Tarvel under Wine reads the ZIP association as Windows does: the user's choice before the
// classes' own, a quoted program path with blanks, the file in the place that %1 or %L keeps for
// it, an expandable string expanded; an association that hands the file to Explorer, which would
// run the self-extracting file again, counts as none.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/wine_support.h"

using namespace tarvel_test;
namespace fs = std::filesystem;

namespace {

const std::string kChoice =
    "'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.zip\\UserChoice'";

// The open command of a file type of the test's own.
std::string Command(const std::string& type, const std::string& command,
                    const char* kind = "REG_SZ") {
    return "wine reg add 'HKCR\\" + type + "\\shell\\open\\command' /ve /t " + kind + " /d " +
           Quoted(command) + " /f";
}

} // namespace

TEST_F(UnderWine, RunTarvelReadsTheAssociationAsWindowsDoes) {
    std::string archiver = Session().DriveC() + "/Program Files/Tarvel Test Arc";
    fs::create_directories(archiver);
    fs::copy_file(TARVEL_RECORD_ARGS_EXE, archiver + "/arc.exe",
                  fs::copy_options::overwrite_existing);
    PutFile(folder / "tree/readme.txt", "Read me.\n");
    ASSERT_EQ(Shell("cd " + Quoted(folder / "tree") + " && zip -q -r " + Quoted(folder / "in.zip") +
                    " ."),
              0);
    std::string program = Build("setup.exe", {}, {folder / "in.zip"});
    const std::string arc = "C:\\Program Files\\Tarvel Test Arc\\arc.exe";
    // Appended piece by piece: GCC 12 warns wrongly about "literal" + std::string temporaries.
    const std::string self = std::string("[").append(WindowsPath(program)).append("]");
    struct Case {
        const char* label;
        std::vector<std::string> registry; // wine commands
        std::string arguments;             // what the archiver was given; "" for message 16
    } cases[] = {
        {"a quoted program path with blanks, the file among other arguments",
         {"wine reg add 'HKCR\\.zip' /ve /d TarvelTest.Arc /f",
          Command("TarvelTest.Arc", "\"" + arc + "\" -open \"%1\" -now")},
         std::string("[-open]").append(self).append("[-now]")},
        {"an expandable string, %L",
         {"wine reg add 'HKCR\\.zip' /ve /d TarvelTest.Arc /f",
          Command("TarvelTest.Arc", "\"%ProgramFiles%\\Tarvel Test Arc\\arc.exe\" \"%L\"",
                  "REG_EXPAND_SZ")},
         self},
        {"the user's choice before the classes' own",
         {"wine reg add 'HKCR\\.zip' /ve /d TarvelTest.Other /f",
          Command("TarvelTest.Other", "C:\\nowhere\\other.exe \"%1\""),
          "wine reg add " + kChoice + " /v ProgId /d TarvelTest.Chosen /f",
          Command("TarvelTest.Chosen", "\"" + arc + "\" \"%1\" chosen")},
         self + "[chosen]"},
        {"Explorer, Windows' own association",
         {"wine reg add 'HKCR\\.zip' /ve /d TarvelTest.Folder /f",
          Command("TarvelTest.Folder", "%SystemRoot%\\Explorer.exe /idlist,%I,%L",
                  "REG_EXPAND_SZ")},
         ""},
    };
    for (const Case& c : cases) {
        for (const std::string& command : c.registry)
            ASSERT_EQ(Session().Run(command), 0) << command;
        fs::remove(folder / "args.out");
        std::string steps = "wait dialog\nclick 113\n";
        if (c.arguments.empty())
            steps += "wait box Tarvel not found on your system.\nanswer OK\nclick 2\n";
        ScriptRun run = RunScript(Session().Windows(program), steps, folder.path().string(),
                                  {{"ARGS_OUT", WindowsPath(folder / "args.out")}}, 120);
        ExpectStepsFitted(run, c.label);
        if (c.arguments.empty()) {
            EXPECT_EQ(LineStarting(run.transcript, "exec "), "") << c.label;
        } else {
            ASSERT_TRUE(WaitForFile(folder / "args.out")) << c.label << "\n" << run.Joined();
            EXPECT_EQ(ReadText(folder / "args.out"), c.arguments) << c.label;
        }
        for (const char* key :
             {"'HKCR\\.zip'", "'HKCR\\TarvelTest.Arc'", "'HKCR\\TarvelTest.Other'",
              "'HKCR\\TarvelTest.Chosen'", "'HKCR\\TarvelTest.Folder'"})
            Session().Run(std::string("wine reg delete ") + key + " /f");
        Session().Run("wine reg delete " + kChoice + " /f");
    }
}
