// The Windows program started with arguments under Wine, as a script or a console starts it: the
// rows of the Linux program's command-line scenarios that apply to Windows (no Ctrl+C or terminal
// rows: Wine's console is not Windows'). The dialog is never shown; lines come on standard error.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/wine_support.h"

using namespace tarvel_test;

namespace {

// A tree with a text, a binary and a batch file that leaves a mark and ends with 7, zipped by
// Info-ZIP, and unzip's own extraction of it.
class WineCommandLine : public UnderWine {
  protected:
    void SetUp() override {
        UnderWine::SetUp();
        // A skip in the base class ends only the base's SetUp, so this one must look for it and
        // return itself, or it would go on to build a program that cannot be started.
        if (IsSkipped()) return;
        PutFile(tree + "/readme.txt", "Read me first.\r\n");
        std::string binary;
        // A fixed multiplicative sequence, so every run gets the same 70000 bytes. The unsigned
        // product wraps at 32 bits, and the shift keeps its top six bits, values 0 to 63: the
        // first step from 7 gives 3429651764 and so the byte 51.
        for (uint32_t i = 0, x = 7; i < 70000; ++i)
            binary += static_cast<char>((x = x * 1103515245 + 12345) >> 26);
        PutFile(tree + "/data/table.bin", binary);
        // The mark has a relative name, so it shows up in whatever folder the command runs in; the
        // 7 can be told from the program's own statuses 0 and 2.
        PutFile(tree + "/status.bat", "@echo ran > ran-here.txt\r\n@exit 7\r\n");
        ASSERT_EQ(Shell("cd " + Quoted(tree) + " && zip -q -r " + Quoted(zip) + " ."), 0);
        ASSERT_EQ(Shell("unzip -q " + Quoted(zip) + " -d " + Quoted(folder / "unzip")), 0);
        program = Build("setup.exe", {"--command", "cmd /c status.bat"}, {zip});
    }

    // The program with arguments (shell words), its output and errors captured.
    ShellRun Started(const std::string& arguments) {
        // The settings become NAME='value' words in front of wine, which the shell gives to that
        // one command. Standard input is empty, so a question would meet end of file rather than
        // wait.
        std::string line;
        for (const auto& [name, value] : Session().Environment())
            line.append(name).append("=").append(Quoted(value)).append(" ");
        return Shell(folder.path().string(),
                     line + "wine " + Quoted(program) + " " + arguments + " </dev/null");
    }

    std::string tree = folder / "tree";
    std::string zip = folder / "input.zip";
    std::string out = folder / "out";
    std::string program;
};

// Each run of white space becomes one space, so tables that differ only in column widths or line
// ends compare equal.
std::string Words(const std::string& text) {
    std::istringstream in(text);
    std::string word, words;
    while (in >> word)
        words += word + " ";
    return words;
}

} // namespace

TEST_F(WineCommandLine, UnzipsWhatUnzipWritesAndRunsTheCommandAsAsked) {
    struct Case {
        const char* options;
        int code;
        bool ran;
    } cases[] = {
        {"--no-run", 0, false},
        {"", 7, true}, // the file's own setting: the run-after box is checked
    };
    for (const Case& c : cases) {
        // Without this the second row would meet the first row's files.
        std::filesystem::remove_all(out);
        ShellRun run = Started("-d " + Quoted(WindowsPath(out)) + " " + c.options);
        EXPECT_EQ(run.exitCode, c.code) << c.options << "\n" << run.err;
        EXPECT_NE(run.err.find("3 files unzipped successfully"), std::string::npos) << run.err;
        EXPECT_EQ(Exists(out + "/ran-here.txt"), c.ran) << c.options;
        // The mark is not in unzip's extraction, so it has to go before the trees are compared;
        // where the command did not run, removing it does nothing.
        std::filesystem::remove(out + "/ran-here.txt");
        EXPECT_TRUE(SameTree(out, folder / "unzip")) << c.options;
    }
}

TEST_F(WineCommandLine, OverwriteOptionsDecideOverAnExistingTree) {
    struct Case {
        const char* options;
        const char* readme;
    } cases[] = {
        {"--overwrite", "Read me first.\r\n"},
        {"-n", "mine"},
    };
    for (const Case& c : cases) {
        // Put back for each row, since --overwrite has replaced it with the archive's text by the
        // time -n is tried.
        PutFile(out + "/readme.txt", "mine");
        ShellRun run = Started(std::string(c.options) + " --no-run -d " + Quoted(WindowsPath(out)));
        EXPECT_EQ(run.exitCode, 0) << c.options << "\n" << run.err;
        EXPECT_EQ(ReadText(out + "/readme.txt"), c.readme) << c.options;
    }
}

TEST_F(WineCommandLine, ListsAndTestsTheArchive) {
    ShellRun listing = Started("--list");
    EXPECT_EQ(listing.exitCode, 0) << listing.err;
    // 16 is the length of readme.txt: 14 characters, then CR and LF.
    for (const char* entry : {"16  ", "readme.txt", "70000  ", "data/table.bin", "status.bat"})
        EXPECT_NE(listing.out.find(entry), std::string::npos) << entry << "\n" << listing.out;
    std::string unzip = Shell("/", "unzip -l " + Quoted(program)).out;
    // Compared from the column headings on, which leaves out what comes before them, such as
    // unzip's line naming the archive. If either output lacks the headings, substr throws and the
    // test fails.
    EXPECT_EQ(Words(listing.out.substr(listing.out.find("  Length"))),
              Words(unzip.substr(unzip.find("  Length"))))
        << "the same table as unzip -l:\n"
        << listing.out << unzip;

    ShellRun intact = Started("-t");
    EXPECT_EQ(intact.exitCode, 0) << intact.err;
    EXPECT_NE(intact.out.find("0 of 3 files damaged in setup.exe."), std::string::npos)
        << intact.out;

    // This changes the program in place, so the checks of the intact file must come first.
    DamageAt(program, "Read me first.");
    ShellRun damaged = Started("--test");
    EXPECT_EQ(damaged.exitCode, 2);
    EXPECT_NE(damaged.err.find("ZIP damaged: file readme.txt: Bad CRC"), std::string::npos)
        << damaged.err;
    EXPECT_NE(damaged.out.find("1 of 3 files damaged"), std::string::npos) << damaged.out;
}

TEST_F(WineCommandLine, WrongOptionsHelpVersionAndADamagedFile) {
    // The texts are looked for anywhere in their stream; an empty one is found in any output and
    // so asks nothing of it.
    struct Case {
        const char* arguments;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {"--bogus", 2, "", "unknown option '--bogus'\nTry '"},
        {"-o", 2, "", "option '--overwrite' needs --unzip-to DIR"},
        {"--help", 0, " [OPTION]...\n", ""},
        {"--version", 0, "Tarvel Self-Extractor ", ""},
    };
    for (const Case& c : cases) {
        ShellRun run = Started(c.arguments);
        EXPECT_EQ(run.exitCode, c.code) << c.arguments;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
    }
    // Damaged only after the rows above, which need the program whole. The refusal must come
    // before the Unzip To folder is made.
    DamageCoveredRegion(program);
    ShellRun run = Started("-d " + Quoted(WindowsPath(out)));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("header corrupt"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(out));
}
