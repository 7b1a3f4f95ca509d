// The output appears whole or not at all: it is executable, it replaces an older file only when
// complete, and a build stopped by a signal leaves neither the output nor a temporary file.
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "builder_support.h"

using namespace builder_test;

namespace {

bool HasTemporary(const std::string& folder) {
    for (const std::string& name : Listing(folder))
        if (name.find(".tmp-") != std::string::npos) return true;
    return false;
}

TEST(Output, IsExecutableAndReplacesAnOlderFile) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    WriteFile(folder / "out.sfx", "older");
    ShellRun built =
        Shell(folder.path(), "umask 077 && " + Quoted(TARVEL_SFX_MAKE) + " out.sfx tree");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    struct stat info;
    ASSERT_EQ(stat((folder / "out.sfx").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(Shell(folder.path(), "unzip -tq out.sfx").exitCode, 0);
    EXPECT_FALSE(HasTemporary(folder.path()));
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
    for (int wait = 0; wait < 12000 && !HasTemporary(folder.path()); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(HasTemporary(folder.path())) << "the build never started writing";
    kill(child, GetParam());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "it finished before the signal came";
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_FALSE(Exists(folder / "out.sfx"));
    EXPECT_FALSE(HasTemporary(folder.path()));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT    ? "Interrupt"
                                                : info.param == SIGTERM ? "Terminate"
                                                                        : "Hangup");
                         });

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
