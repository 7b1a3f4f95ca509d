// A self-extracting file run from a command line where there is no one to answer a dialog (a
// container build, a CI job, ssh without a terminal): no terminal, input from /dev/null, no
// display. What both programs do is rows of the scenario table (tests/scenarios/); here is what
// only the Linux program shows: a question no option answers, Ctrl+C, the progress line on a
// terminal, and every way of getting the options wrong.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/waiting.h"

using namespace tarvel_test;

namespace {

constexpr char kSuccess[] = "3 files unzipped successfully\n";

// The fixture's settings and no display, as the words of env (which takes its -u first).
std::string Environment(const Fixture& f) {
    std::string unset = "env -u DISPLAY -u TARVEL_SFX_UI", set;
    for (const auto& [name, value] : f.environment) {
        if (value.empty())
            unset.append(" -u ").append(name);
        else
            set.append(" ").append(Quoted(name + "=" + value));
    }
    return unset + set;
}

// Runs the file with arguments (shell words) in a session of its own, as a job with no
// terminal runs it.
ShellRun RunDetached(const Fixture& f, const std::string& program, const std::string& arguments) {
    return Shell(f.folder, Environment(f) + " setsid -w " + Quoted(program) + " " + arguments);
}

} // namespace

// The file to unzip over is the running program itself: no option answers the question, so the
// run fails and the program stays as it was.
TEST(WithoutDialog, AFileInUseFailsTheRun) {
    Fixture f;
    PutFile(f.tree + "/setup.exe", "an older copy of the program");
    Shell("cd " + Quoted(f.tree) + " && zip -q " + Quoted(f.zip) + " setup.exe");
    std::string program = f.Build();
    std::vector<uint8_t> before = ReadBytes(program);
    ShellRun run = RunDetached(f, program, "-d .");
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.err, "File ./setup.exe is in use by the system.  Skipping ...\nUnzip Aborted\n");
    EXPECT_EQ(ReadBytes(program), before);
}

// Where the system said why a folder or file could not be made, the line adds it to the box's
// words. Each case needs what it needs of the machine: a user other than root for a folder that
// refuses writing, a mount namespace of its own for a read-only or full file system.
TEST(WithoutDialog, WhyAFolderOrFileCouldNotBeMade) {
    Fixture f;
    std::string program = f.Build();
    std::string longName(256, 'n');
    // As nobody where the tests run as root, whom no permission bit stops.
    std::string asUser =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string mounted = "unshare -m sh -c 'mkdir -p m && mount -t tmpfs -o ";
    const struct {
        const char* label;
        std::string setup; // shell commands in the fixture's folder; a failure skips the case
        std::string run;   // a shell command: $P is the program, $D the Unzip To folder
        std::string folder;
        std::string line;
    } cases[] = {
        {"a name too long for the file system", "", "exec \"$P\" -d \"$D\"", "x/" + longName,
         "Could not create x/" + longName + " - aborting unzip operation (name too long)"},
        {"a folder that refuses new folders", "chmod 755 . && mkdir locked && chmod 555 locked",
         "exec " + asUser + "\"$P\" -d \"$D\"", "locked/sub",
         "Could not create locked/sub - aborting unzip operation (permission denied)"},
        {"a folder that refuses new files", "chmod 755 . && mkdir shut && chmod 555 shut",
         "exec " + asUser + "\"$P\" -d \"$D\"", "shut",
         "Can't create output file: shut/readme.txt (permission denied)"},
        {"a read-only file system", mounted + "ro none m'",
         mounted + "ro none m && exec \"$P\" -d \"$D\"'", "m/sub",
         "Could not create m/sub - aborting unzip operation (read-only file system)"},
        {"a file system without room", mounted + "nr_inodes=1 none m'",
         mounted + "nr_inodes=1 none m && exec \"$P\" -d \"$D\"'", "m/sub",
         "Could not create m/sub - aborting unzip operation (no space left)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.setup.empty() && Shell(f.folder.path(), c.setup).exitCode != 0) {
            std::cout << "[  SKIPPED ] " << c.label << ": " << c.setup << " fails here\n";
            continue;
        }
        ShellRun run = RunDetached(f, "env",
                                   Quoted("P=" + program) + " " + Quoted("D=" + c.folder) +
                                       " sh -c " + Quoted(c.run));
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_EQ(run.err, c.line + "\nUnzip Aborted\n");
    }
}

// Ctrl+C reaches the program as SIGINT; it ends as the signal ends it, and every file it leaves is
// whole.
TEST(WithoutDialog, CtrlCEndsTheRunWithNothingHalfWritten) {
    Fixture f;
    std::string chunk(1 << 20, '\0');
    for (uint32_t i = 0, x = 7; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    for (int i = 0; i < 48; ++i)
        PutFile(f.folder / ("large/part" + std::to_string(100 + i)), chunk);
    std::string zip = f.folder / "large.zip";
    ASSERT_EQ(Shell("cd " + Quoted(f.folder / "large") + " && zip -q -0 -r " + Quoted(zip) + " ."),
              0);
    std::string program = BuildSfx(f.folder / "large.exe", {zip});
    std::string out = f.folder / "out";

    pid_t child = fork();
    if (child == 0) {
        setsid();
        int none = open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(none, 1);
        dup2(none, 2);
        unsetenv("DISPLAY");
        execl(program.c_str(), program.c_str(), "-d", out.c_str(), nullptr);
        _exit(127);
    }
    // Stopped as soon as its first file is there, so that most of the run is still to come.
    bool begun = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !begun && std::chrono::steady_clock::now() < end;) {
        begun = Exists(out + "/part100");
        if (!begun) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(child, SIGSTOP);
    EXPECT_TRUE(begun) << "the run never began";
    kill(child, SIGINT);
    kill(child, SIGCONT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before Ctrl+C, with " << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT) << "a shell reports 130";
    size_t whole = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        EXPECT_EQ(ReadText(entry.path()), chunk) << entry.path();
        ++whole;
    }
    EXPECT_LT(whole, 48u) << "the run was not interrupted";
}

TEST(WithoutDialog, WrongOptionsAreRefusedAndHelpAndVersionAnswered) {
    Fixture f;
    std::string program = f.Build(SfxOptions().Folder("proposed"));
    std::string retry = "\nTry '" + program + " --help' for more information.\n";
    struct Case {
        std::string arguments;
        int code;
        std::string err; // exactly, with the program's name in front; "" for none
    } cases[] = {
        {"--bogus", 2, "unknown option '--bogus'"},
        {"-lx", 2, "unknown option '-x'"},
        {"--list=all", 2, "unknown option '--list=all'"},
        {"-o", 2, "option '--overwrite' needs --unzip-to DIR"},
        {"-l --no-run", 2, "option '--no-run' needs --unzip-to DIR"},
        {"-q", 2, "option '--quiet' needs --unzip-to DIR"},
        {"-l -d out", 2, "only one of --unzip-to, --list and --test"},
        {"--unzip-to", 2, "option '--unzip-to' needs an argument"},
        {"out", 2, "unexpected argument 'out'"},
        {"-- -l", 2, "unexpected argument '-l'"},
        {"-d " + std::string(261, 'x'), 2, "the folder is longer than 260 characters"},
        {"--version", 0, ""},
        {"--help --bogus", 0, ""},
    };
    for (const Case& c : cases) {
        ShellRun run = RunDetached(f, program, c.arguments);
        EXPECT_EQ(run.exitCode, c.code) << c.arguments;
        EXPECT_EQ(run.err, c.err.empty() ? "" : program + ": " + c.err + retry) << c.arguments;
        EXPECT_EQ(run.out.empty(), c.code != 0) << c.arguments;
    }
    EXPECT_FALSE(Exists(f.folder / "proposed"));
    EXPECT_FALSE(Exists(f.folder / "out"));

    ShellRun version = RunDetached(f, program, "--version");
    EXPECT_EQ(version.out.rfind("Tarvel Self-Extractor ", 0), 0u) << version.out;
    ShellRun help = RunDetached(f, program, "--help");
    EXPECT_EQ(help.out.rfind("Usage: " + program + " [OPTION]...\n", 0), 0u) << help.out;
    for (const char* option :
         {"-d, --unzip-to=DIR", "-o, --overwrite", "-n, --no-overwrite", "--run", "--no-run",
          "-q, --quiet", "-l, --list", "-t, --test", "Exit status"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // Within 79 columns but for the first line, which names the file as it was started.
    std::istringstream lines(help.out.substr(help.out.find('\n') + 1));
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;
}

// On a terminal one line shows the run, written over in place and taken away before the result;
// -q leaves it out, and without a terminal there is none.
TEST(WithoutDialog, OnATerminalAProgressLineShowsTheRun) {
    if (Shell("command -v script >/dev/null") != 0)
        GTEST_SKIP() << "script (util-linux) is not installed: no terminal to run in";
    for (bool quiet : {false, true}) {
        Fixture f;
        std::string program = f.Build();
        // script runs the program on a terminal of its own and passes on every byte it shows.
        ShellRun run =
            Shell(f.folder, Environment(f) + " script -qec " +
                                Quoted(Quoted(program) + (quiet ? " -q" : "") + " -d out") +
                                " /dev/null");
        EXPECT_EQ(run.exitCode, 0) << run.out;
        const std::string& shown = run.out;
        if (quiet) {
            EXPECT_EQ(shown, "3 files unzipped successfully\r\n");
            continue;
        }
        EXPECT_NE(shown.find("\rUnzipping readme.txt"), std::string::npos) << shown;
        // The last text is blanked, the cursor back at the start, then the result.
        size_t result = shown.find("\r3 files unzipped successfully\r\n");
        ASSERT_NE(result, std::string::npos) << shown;
        EXPECT_EQ(shown.find_last_not_of(' ', result - 1), shown.rfind('\r', result - 1)) << shown;
        EXPECT_EQ(result + 32, shown.size()) << shown;
    }
    Fixture f;
    EXPECT_EQ(RunDetached(f, f.Build(), "-d out").err, kSuccess) << "no terminal, no progress";
}
