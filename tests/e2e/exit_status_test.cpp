// The exit status tells a script how a real self-extracting file's run went: one case for every
// outcome of the README's table, and the command after unzipping waited for, its status passed
// on, while the archiver that Run Tarvel opens is left to run on its own.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

using namespace tarvel_test;

namespace {

constexpr char kSuccess[] = "3 files unzipped successfully";

// A large stored file, so that a run polls often enough to be stopped.
std::string BuildLarge(Fixture& f) {
    std::string big;
    for (uint32_t i = 0, x = 1; i < 100000; ++i)
        big += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    PutFile(f.folder / "large/big.bin", big);
    std::string zip = f.folder / "large.zip";
    EXPECT_EQ(
        Shell("cd " + Quoted(f.folder / "large") + " && zip -q -0 " + Quoted(zip) + " big.bin"), 0);
    return BuildSfx(f.folder / "large.exe", {zip}, SfxOptions().Folder("out"));
}

} // namespace

TEST(ExitStatus, EveryOutcomeHasItsCode) {
    struct Case {
        const char* label;
        int code;
        // Makes the file to run in the fixture; returns its path.
        std::function<std::string(Fixture&)> make;
        std::string steps;
    } cases[] = {
        {"unzipped, then closed", 0, [](Fixture& f) { return f.Build(SfxOptions().Folder("out")); },
         std::string("wait dialog\nclick 1\nwait box ") + kSuccess + "\nanswer OK\nclick 2\n"},
        {"unzipped, an existing file kept", 0,
         [](Fixture& f) {
             PutFile(f.folder / "out/readme.txt", "mine");
             return f.Build(SfxOptions().Folder("out"));
         },
         "wait dialog\nclick 102\nclick 1\nwait box already exists\nanswer No\n"
         "wait box 2 files unzipped successfully\nanswer OK\nclick 2\n"},
        {"the command's own status", 7,
         [](Fixture& f) {
             PutFile(f.tree + "/status.sh", "exit 7\n");
             Shell("cd " + Quoted(f.tree) + " && zip -q " + Quoted(f.zip) + " status.sh");
             return f.Build(SfxOptions().Folder("out").Command("sh status.sh"));
         },
         "wait dialog\nclick 1\nwait box 4 files unzipped successfully\nanswer OK\n"},
        {"closed without unzipping", 1, [](Fixture& f) { return f.Build(); },
         "wait dialog\nclick 2\n"},
        {"Cancel at a question", 1,
         [](Fixture& f) {
             PutFile(f.folder / "out/readme.txt", "mine");
             return f.Build(SfxOptions().Folder("out"));
         },
         "wait dialog\nclick 102\nclick 1\nwait box already exists\nanswer Cancel\n"},
        {"the abort confirmed", 1, BuildLarge,
         "wait dialog\nclick 1\nat-poll 2 click 2\nwait box Abort unzip operation?\nanswer Yes\n"},
        {"the Unzip To folder is not entered (anyone may change it), and the command not run", 2,
         [](Fixture& f) {
             return StartedAfter(f.Build(SfxOptions().Folder("never-made").Command("sh setup.sh")),
                                 "umask 000");
         },
         std::string("wait dialog\nclick 1\nwait box ") + kSuccess +
             "\nanswer OK\nwait box Error changing\nanswer OK\nclick 2\n"},
        {"an Unzip To folder that others may change", 2,
         [](Fixture& f) {
             std::filesystem::create_directories(f.folder / "shared");
             chmod((f.folder / "shared").c_str(), 0777);
             return f.Build(SfxOptions().Folder("shared").Command("sh setup.sh"));
         },
         "wait dialog\nclick 1\nwait box others may change it\nanswer OK\n"},
        {"header corrupt: a changed byte in front of the archive", 2,
         [](Fixture& f) {
             std::string path = f.Build(SfxOptions().Folder("out"));
             DamageCoveredRegion(path);
             return path;
         },
         "wait box header corrupt\nanswer OK\n"},
        {"a damaged entry: bad CRC", 2,
         [](Fixture& f) {
             PutFile(f.folder / "stored/plain.txt", "plain text, stored as it is\n");
             std::string zip = f.folder / "stored.zip";
             Shell("cd " + Quoted(f.folder / "stored") + " && zip -q -0 " + Quoted(zip) +
                   " plain.txt");
             std::string path = BuildSfx(f.folder / "setup.exe", {zip}, SfxOptions().Folder("out"));
             DamageAt(path, "stored as it is");
             return path;
         },
         "wait dialog\nclick 1\nwait box Bad CRC\nanswer OK\n"},
        {"a file that cannot be created", 2,
         [](Fixture& f) {
             PutFile(f.folder / "blocker", "a file where a folder must go");
             return f.Build(SfxOptions().Folder("blocker/out"));
         },
         "wait dialog\nclick 1\nwait box blocker\nanswer OK\n"},
        {"a command that cannot be started", 2,
         [](Fixture& f) { return f.Build(SfxOptions().Folder("out").Command("tarvel-no-such")); },
         std::string("wait dialog\nclick 1\nwait box ") + kSuccess +
             "\nanswer OK\nwait box Error running command\nanswer OK\n"},
    };
    for (const Case& c : cases) {
        Fixture f;
        std::string program = c.make(f);
        ScriptRun run = f.Run(program, c.steps);
        ExpectStepsFitted(run, c.label);
        EXPECT_EQ(run.exitCode, c.code) << c.label << "\n" << run.Joined();
        EXPECT_EQ(LineFromEnd(run.transcript, 1), "exit " + std::to_string(c.code)) << c.label;
    }
}

TEST(ExitStatus, WithoutAnyFrontEndTheFileSaysSoAndEndsWithTwo) {
    Fixture f;
    std::map<std::string, std::string> environment = f.environment;
    environment["DISPLAY"] = "";
    environment["TARVEL_SFX_UI"] = "";
    // Standard input and output are not a terminal: no front end applies.
    ProgramRun run = RunProgram({f.Build()}, f.folder, environment);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("unzip tool"), std::string::npos) << run.err;
}

// The program ends only when the command run after unzipping has: a command that is still
// waiting on a pipe when the dialog closes holds the program until it is let go.
TEST(ExitStatus, TheCommandAfterUnzippingIsWaitedFor) {
    Fixture f;
    std::string gate = f.folder / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    PutFile(f.tree + "/wait.sh", "read line < \"$GATE\"; echo \"$line\" > let-go.txt; exit 5\n");
    Shell("cd " + Quoted(f.tree) + " && zip -q " + Quoted(f.zip) + " wait.sh");
    std::string program = f.Build(SfxOptions().Folder("out").Command("sh wait.sh"));
    f.environment["GATE"] = gate;

    std::string steps = "wait dialog\nclick 1\nwait box 4 files\nanswer OK\n";
    ScriptRun run;
    std::atomic<bool> ended = false;
    std::thread running([&] {
        run = f.Run(program, steps);
        ended = true;
    });
    // Opening the FIFO for writing waits until the command has opened it for reading: from then
    // on the dialog has closed and only the command keeps the program.
    FILE* writer = fopen(gate.c_str(), "w");
    ASSERT_NE(writer, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(ended) << "the program ended while its command still ran";
    fputs("go\n", writer);
    fclose(writer);
    running.join();
    ExpectStepsFitted(run);
    EXPECT_EQ(ReadText(f.folder / "out/let-go.txt"), "go\n")
        << "the program ended before its command";
    EXPECT_EQ(run.exitCode, 5) << run.Joined();
}

// Run Tarvel's archiver is left to itself: the program ends while the archiver still runs.
TEST(ExitStatus, TheArchiverIsNotWaitedFor) {
    Fixture f;
    std::string gate = f.folder / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    std::string archiver = f.folder / "archiver.sh";
    PutFile(archiver, "#!/bin/sh\nread line < \"$GATE\"\necho \"$1\" > \"$GATE.done\"\n", 0755);
    PutFile(f.folder / "win.ini", "[extensions]\nzip=" + archiver + "\n");
    f.environment["GATE"] = gate;
    ScriptRun run = f.Run(f.Build(), "wait dialog\nclick 113\n");
    ExpectStepsFitted(run);
    EXPECT_EQ(run.exitCode, 1) << "no run was completed\n" << run.Joined();
    EXPECT_FALSE(Exists(gate + ".done")) << "the archiver has not been let go yet";
    FILE* writer = fopen(gate.c_str(), "w");
    ASSERT_NE(writer, nullptr);
    fputs("go\n", writer);
    fclose(writer);
    EXPECT_TRUE(WaitForFile(gate + ".done")) << "the archiver went on after the program";
}

// A file-size limit (ulimit -f) would end the program with SIGXFSZ in the middle of a file: the
// program ignores that signal, so the write fails and the user is told, while the command run
// after unzipping gets the signal's default back.
TEST(ExitStatus, AFileSizeLimitIsAWriteFailureThatIsReported) {
    struct Case {
        const char* label;
        const char* limit; // in the shell's 512-byte blocks
        int code;
    } cases[] = {{"over the limit", "40", 2}, {"within the limit", "unlimited", 0}};
    for (const Case& c : cases) {
        Fixture f;
        std::string program = BuildLarge(f);
        PutFile(f.folder / "large/signals.sh", "grep SigIgn /proc/$$/status > ignored.txt\n");
        std::string zip = f.folder / "large.zip";
        Shell("cd " + Quoted(f.folder / "large") + " && zip -q " + Quoted(zip) + " signals.sh");
        program = BuildSfx(f.folder / "large.exe", {zip},
                           SfxOptions().Folder("out").Command("sh signals.sh"));
        Program limited{
            {"/bin/sh", "-c", std::string("ulimit -f ") + c.limit + "; exec \"$0\"", program}};
        std::string steps = "wait dialog\nclick 1\n";
        steps += c.code == 2 ? "wait box Error writing to\nanswer OK\n"
                             : "wait box 2 files unzipped successfully\nanswer OK\n";
        ScriptRun run = RunScript(limited, steps, f.folder, f.environment);
        ExpectStepsFitted(run, c.label);
        EXPECT_EQ(run.exitCode, c.code) << c.label << "\n" << run.Joined();
        if (c.code == 0) {
            std::string ignored = ReadText(f.folder / "out/ignored.txt");
            ASSERT_EQ(ignored.rfind("SigIgn:", 0), 0u) << ignored;
            unsigned long mask = std::stoul(ignored.substr(7), nullptr, 16);
            EXPECT_EQ(mask & (1ul << (SIGXFSZ - 1)), 0u) << "the command ignores SIGXFSZ";
        }
    }
}
