// A real self-extracting file in surroundings that take something from it: few descriptors, and
// no /proc. Deep trees still unzip whole, or the box says that descriptors ran out; without /proc
// the program still knows its own file and its name.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

using namespace tarvel_test;

namespace {

// Two branches of 40 folders each, their files visited in turn, and a file at the top.
std::string BuildDeep(Fixture& f) {
    std::string a = f.folder / "deep", b = a;
    for (int i = 0; i < 40; ++i) {
        std::string level = std::to_string(i);
        a.append("/a").append(level);
        b.append("/b").append(level);
        PutFile(a + "/in-a.txt", level);
        PutFile(b + "/in-b.txt", level);
    }
    PutFile(f.folder / "deep/top.txt", "top");
    return BuildSfx(f.folder / "deep.exe", {f.folder / "deep"}, SfxOptions().Folder("out"));
}

} // namespace

// A limit of 20 open files (ulimit -n) leaves enough for any depth; one of 10 does not, and the
// box says why.
TEST(Surroundings, FewDescriptorsUnzipDeepTreesOrSaySo) {
    Fixture f;
    std::string program = BuildDeep(f);
    ScriptRun run = f.Run(StartedAfter(program, "ulimit -n 20"),
                          "wait dialog\nclick 1\nwait box 81 files unzipped successfully\n"
                          "answer OK\nclick 2\n");
    ExpectStepsFitted(run, "a limit of 20");
    EXPECT_EQ(run.exitCode, 0) << run.Joined();
    EXPECT_TRUE(SameTree(f.folder / "deep", f.folder / "out")) << run.Joined();

    std::filesystem::remove_all(f.folder / "out");
    run = f.Run(StartedAfter(program, "ulimit -n 10"),
                "wait dialog\nclick 1\nwait box Too many open files to create\nanswer OK\n");
    ExpectStepsFitted(run, "a limit of 10");
    EXPECT_EQ(run.exitCode, 2) << run.Joined();
}

// Without /proc (a mount namespace with an empty file system over it) the program opens its file
// by the path it was started by, shows its name, and still finds its own file in use when an
// entry would replace it.
TEST(Surroundings, WithoutProcTheProgramKnowsItsOwnFile) {
    Fixture f;
    ShellRun probe = Shell(f.folder.path(), "unshare -m sh -c 'mount -t tmpfs tmpfs /proc'");
    if (probe.exitCode != 0)
        GTEST_SKIP() << "no mount namespace here (it needs root or user namespaces): " << probe.err;
    // The archive holds a file of the program's own name, and unzips into the program's folder.
    PutFile(f.folder / "own/setup.exe", "not the program");
    std::string zip = f.folder / "own.zip";
    ASSERT_EQ(Shell("cd " + Quoted(f.folder / "own") + " && zip -q " + Quoted(zip) + " setup.exe"),
              0);
    std::string program = BuildSfx(f.folder / "setup.exe", {zip}, SfxOptions().Folder("."));
    std::string before = ReadText(program);
    std::string script = f.folder / "no-proc.sh";
    PutFile(script,
            "#!/bin/sh\nexec unshare -m sh -c 'mount -t tmpfs tmpfs /proc && exec \"$0\"' " +
                Quoted(program) + "\n",
            0755);
    ScriptRun run = f.Run(script, "wait dialog\nclick 1\nwait box is in use by the system\n"
                                  "answer OK\nwait box 0 files unzipped successfully\n"
                                  "answer OK\nclick 2\n");
    ExpectStepsFitted(run);
    EXPECT_EQ(LineStarting(run.transcript, "dialog "),
              "dialog caption=\"Tarvel Self-Extractor - setup.exe\"");
    // The program's own word: the sanitizer build's runtime, which needs /proc itself, may end
    // the process otherwise.
    EXPECT_EQ(LineFromEnd(run.transcript, 1), "exit 0") << run.Joined();
    EXPECT_TRUE(ReadText(program) == before) << "the running program's file is left as it was";
}
