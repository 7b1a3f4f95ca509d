// WinExec starts programs without a shell: the words it hands over, where it finds a bare name,
// and which failures come back below 32.
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "support/files.h"
#include "support/temp_folder.h"

using tarvel_test::PutFile;
using tarvel_test::ReadText;
using tarvel_test::TempFolder;

namespace {

// Writes each argument in brackets to $ARGS_OUT.
constexpr char kArgsScript[] =
    "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$ARGS_OUT\"\n";

// Runs line, waits for the program, and returns the arguments it received.
std::string Arguments(const TempFolder& folder, const std::string& words) {
    std::string out = folder / "args.out";
    unlink(out.c_str());
    setenv("ARGS_OUT", out.c_str(), 1);
    std::string line = folder / "args.sh";
    if (!words.empty()) line += " " + words;
    win::UINT result = win::WinExec(line.c_str(), win::SW_SHOWNORMAL);
    EXPECT_GE(result, 32u) << line;
    int status = 0;
    wait(&status);
    return ReadText(out);
}

} // namespace

TEST(WinExec, SplitsWordsOnBlanksWithQuotesGrouping) {
    TempFolder folder;
    PutFile(folder / "args.sh", kArgsScript, 0755);
    struct Case {
        const char* words;
        const char* arguments;
    } cases[] = {
        {"one two", "[one][two]"},
        {"  one \t two  ", "[one][two]"},
        {"\"two words\" x", "[two words][x]"},
        {"a\"b c\"d", "[ab cd]"},
        {"\"say \"\"hi\"\"\"", "[say \"hi\"]"},
        {"\"\" x", "[][x]"},
        {"\"open to the end", "[open to the end]"},
        // What a shell would expand or act on reaches the program as it stands.
        {"$HOME * ~ a;b|c `id` $(id) >f", "[$HOME][*][~][a;b|c][`id`][$(id)][>f]"},
        {"back\\slash", "[back\\slash]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Arguments(folder, c.words), c.arguments) << c.words;
}

TEST(WinExec, ProgramPathInQuotesMayHoldBlanks) {
    TempFolder folder;
    PutFile(folder / "my tools/args.sh", kArgsScript, 0755);
    std::string out = folder / "args.out";
    setenv("ARGS_OUT", out.c_str(), 1);
    std::string program = folder / "my tools/args.sh", argument = folder / "a file.exe";
    std::string line = '"' + program + "\" \"" + argument + '"';
    ASSERT_GE(win::WinExec(line.c_str(), win::SW_SHOWNORMAL), 32u);
    wait(nullptr);
    EXPECT_EQ(ReadText(out), '[' + argument + ']');
}

TEST(WinExec, BareNameIsFoundInPathButNeverInTheCurrentFolder) {
    TempFolder folder;
    PutFile(folder / "bin/tarvel-probe", kArgsScript, 0755);
    PutFile(folder / "here/planted", kArgsScript, 0755);
    std::string out = folder / "args.out";
    setenv("ARGS_OUT", out.c_str(), 1);
    ASSERT_EQ(chdir((folder / "here").c_str()), 0);

    // Empty and relative entries would name the current folder.
    std::string path = ":.:here:" + (folder / "bin");
    setenv("PATH", path.c_str(), 1);
    ASSERT_GE(win::WinExec("tarvel-probe found", win::SW_SHOWNORMAL), 32u);
    wait(nullptr);
    EXPECT_EQ(ReadText(out), "[found]");

    unlink(out.c_str());
    EXPECT_LT(win::WinExec("planted", win::SW_SHOWNORMAL), 32u);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_GE(win::WinExec("./planted", win::SW_SHOWNORMAL), 32u) << "a path runs where it points";
    wait(nullptr);
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(WinExec, FailuresAreBelow32) {
    TempFolder folder;
    PutFile(folder / "not-executable.sh", kArgsScript, 0644);
    PutFile(folder / "no-interpreter",
            "\x7f"
            "ELF garbage",
            0755);
    PutFile(folder / "bin/not-executable", kArgsScript, 0644);
    std::string path = folder / "bin";
    setenv("PATH", path.c_str(), 1);
    const std::string lines[] = {
        "",
        "   ",
        folder / "missing",
        folder / "missing/deeper",
        folder / "not-executable.sh",
        folder / "no-interpreter",
        folder.path().string(), // a folder
        "tarvel-no-such-program",
        "not-executable",       // found in PATH, but not executable
        std::string(3000, 'x'), // longer than any command line
    };
    for (const std::string& line : lines)
        EXPECT_LT(win::WinExec(line.c_str(), win::SW_SHOWNORMAL), 32u) << line.substr(0, 80);
}
