// The output appears whole or not at all: it is executable, it replaces an older self-extracting
// file only when complete and any other file only when told to, and a build stopped by any signal
// (SIGKILL too) or a file-size limit leaves neither the output nor a temporary file.
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "builder_support.h"

using namespace builder_test;

namespace {

// True while the process holds a file open right in folder: the output it writes, unnamed or
// under a temporary name (its inputs lie in a folder below).
bool IsWriting(pid_t pid, const std::string& folder) {
    std::string inside = std::filesystem::canonical(folder).string() + "/";
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (target.rfind(inside, 0) == 0 && target.find('/', inside.size()) == std::string::npos)
            return true;
    }
    return false;
}

TEST(Output, IsExecutableAndReplacesAnOlderSelfExtractingFile) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    for (int build = 0; build < 2; ++build) {
        ShellRun built =
            Shell(folder.path(), "umask 077 && " + Quoted(TARVEL_SFX_MAKE) + " out.sfx tree");
        ASSERT_EQ(built.exitCode, 0) << built.err;
    }
    struct stat info;
    ASSERT_EQ(stat((folder / "out.sfx").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(Shell(folder.path(), "unzip -tq out.sfx").exitCode, 0);
    EXPECT_EQ(Listing(folder.path()).size(), 2u) << "tree and out.sfx, nothing else";
}

// A file given as the output by mistake, or an archive named before its self-extracting file,
// is not replaced unless --force says so.
TEST(Output, AnotherFileIsReplacedOnlyWithForce) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    ASSERT_EQ(Shell(folder.path(), "cd tree && zip -qr ../app.zip * && cd .. && "
                                   "echo notes > NOTES.txt && mkfifo pipe")
                  .exitCode,
              0);
    const struct {
        const char* arguments;
        const char* kept;
        const char* message;
    } cases[] = {
        {"NOTES.txt tree", "NOTES.txt",
         "NOTES.txt: exists and is not a self-extracting file; give --force to replace it"},
        {"app.zip tree/docs", "app.zip", "app.zip: exists and is not a self-extracting file"},
        {"pipe tree", "", "pipe: exists and is not a regular file"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> before = *c.kept ? ReadBytes(folder / c.kept) : std::vector<uint8_t>();
        // A FIFO must be refused at once, not opened.
        ShellRun refused =
            Shell(folder.path(), "timeout 20 " + Quoted(TARVEL_SFX_MAKE) + " " + c.arguments);
        EXPECT_EQ(refused.exitCode, 1) << c.arguments;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
        if (*c.kept) {
            EXPECT_EQ(ReadBytes(folder / c.kept), before) << c.arguments;
        }
    }
    ShellRun forced = RunBuilder(folder.path(), "--force NOTES.txt tree");
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(RunBuilder(folder.path(), "--test -q NOTES.txt").exitCode, 0);
}

class Interrupted : public testing::TestWithParam<int> {};

TEST_P(Interrupted, BuildLeavesNoOutput) {
    TempFolder folder;
    ASSERT_EQ(
        Shell(folder.path(), "mkdir big && head -c 150M /dev/urandom > big/noise.bin").exitCode, 0);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.path().c_str()) != 0) _exit(126);
        execl(TARVEL_SFX_MAKE, TARVEL_SFX_MAKE, "out.sfx", "big", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Stop it while it writes; a loaded machine may take a while to get there.
    for (int wait = 0; wait < 12000 && !IsWriting(child, folder.path()); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(IsWriting(child, folder.path())) << "the build never started writing";
    kill(child, GetParam());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "it finished before the signal came";
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(Listing(folder.path()), std::vector<std::string>{"big"}) << "nothing left behind";
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                         [](const testing::TestParamInfo<int>& info) {
                             switch (info.param) {
                             case SIGINT:
                                 return "Interrupt";
                             case SIGTERM:
                                 return "Terminate";
                             case SIGHUP:
                                 return "Hangup";
                             default:
                                 return "Kill";
                             }
                         });

// A file-size limit makes the write fail with a message; the builder is not killed by SIGXFSZ.
TEST(Output, AFileSizeLimitIsAWriteErrorAndLeavesNothing) {
    TempFolder folder;
    ASSERT_EQ(Shell(folder.path(), "mkdir big && head -c 4M /dev/urandom > big/noise.bin").exitCode,
              0);
    ShellRun built =
        Shell(folder.path(), "ulimit -f 1024 && " + Quoted(TARVEL_SFX_MAKE) + " out.sfx big");
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find("out.sfx: write error: File too large"), std::string::npos)
        << built.err;
    EXPECT_EQ(Listing(folder.path()), std::vector<std::string>{"big"}) << "nothing left behind";
}

TEST(Output, ProgressLineOnlyOnATerminal) {
    TempFolder folder;
    ASSERT_EQ(
        Shell(folder.path(), "mkdir big && head -c 20M /dev/urandom > big/noise.bin").exitCode, 0);
    ShellRun piped = RunBuilder(folder.path(), "piped.sfx big");
    ASSERT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, "");
    // script(1) gives the builder a terminal for its standard error.
    ShellRun terminal =
        Shell(folder.path(),
              "script -qec " + Quoted(Quoted(TARVEL_SFX_MAKE) + " term.sfx big") + " /dev/null");
    ASSERT_EQ(terminal.exitCode, 0) << terminal.out << terminal.err;
    EXPECT_NE(terminal.out.find("tarvel-sfx-make: 100% of 20 MB"), std::string::npos)
        << terminal.out;
    EXPECT_EQ(ReadBytes(folder / "piped.sfx"), ReadBytes(folder / "term.sfx"));
}

} // namespace
