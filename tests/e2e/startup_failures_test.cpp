// Start-up without the memory it needs, a real self-extracting file run in a process of its own
// with one allocation failing: without the window or an I/O buffer it says "header corrupt" in one
// box and ends; without the dialog's template block it ends without a word after the start-up
// message. Either way no dialog comes up and the exit status is 2.
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "startup/abort.h"

using namespace tarvel_test;

TEST(StartupFailures, NoMemoryForTheWindowTheBuffersOrTheTemplate) {
    const std::string corrupt = std::string("box owner=none flags=0x0010 title=\"") + sfx::kTitle +
                                "\" text=\"" + sfx::kHeaderCorruptText + "\"";
    const std::string welcome =
        std::string("box owner=none flags=0x0000 title=\"") + sfx::kTitle + "\" text=\"Welcome\"";
    struct Case {
        const char* label;
        const char* bytes; // the allocation that fails: its size, and which of that size
        const char* nth;
        std::vector<std::string> boxes;
        int exitCode;
    } cases[] = {
        // The driver itself brings the dialog up when nothing fails; the script then closes it.
        {"nothing fails", "0", "0", {welcome}, 1},
        {"the sliding window", "32776", "1", {corrupt}, 2},
        {"the input buffer", "2068", "1", {corrupt}, 2},
        {"the output buffer", "2068", "2", {corrupt}, 2},
        // The first block of that size is a decoding table of the message table's.
        {"the dialog's template block", "1024", "2", {welcome}, 2},
    };
    for (const Case& c : cases) {
        Fixture f;
        std::string file = BuildSfx(f.folder / "setup.exe", {f.zip},
                                    SfxOptions().Folder("out").Message("Welcome").ThreeD());
        Program driver{{TARVEL_STARTUP_DRIVER, file, c.bytes, c.nth}};
        ScriptRun run = RunScript(driver, "wait box\nanswer OK\n", f.folder, f.environment);
        ExpectStepsFitted(run, c.label);
        EXPECT_EQ(LinesStarting(run.transcript, "box "), c.boxes) << c.label << "\n"
                                                                  << run.Joined();
        bool dialog = c.exitCode != 2;
        EXPECT_EQ(LineStarting(run.transcript, "dialog caption=") != "", dialog) << c.label;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.label;
        EXPECT_EQ(LineFromEnd(run.transcript, 1), "exit " + std::to_string(c.exitCode)) << c.label;
        EXPECT_FALSE(Exists(f.folder / "out")) << c.label;
    }
}
