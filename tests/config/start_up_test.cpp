// Start-up with the table, the block and the probe in place: a file built with a folder, a command
// and a start-up message holds the builder's strings where the dialog finds them and shows the
// message before the dialog; the end-record probe turns away a file whose end record has moved.
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "config/self_extractor_file.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "startup/startup.h"
#include "support/files.h"
#include "support/process.h"
#include "support/script_run.h"
#include "support/shown_boxes.h"
#include "tools/common/config_block.h"
#include "ui/main_dialog.h"

using namespace sfx;
using tarvel_test::LaidOutFile;

namespace {

// Packs settings that are expected to be within their limits; a refusal fails the test, which then
// goes on with an empty block.
std::vector<uint8_t> Block(const tarvel::ConfigSettings& settings) {
    std::vector<uint8_t> block;
    EXPECT_EQ(tarvel::PackConfigBlock(settings, block), "");
    return block;
}

// Runs InitSelfExtractor on the file as the program's own; returns the abort code, or 0.
int StartUp(const tarvel_test::TempFolder& folder, const LaidOutFile& file) {
    std::string path = folder / "self.exe";
    tarvel_test::WriteFile(path, file.bytes);
    file.CopyRecordTo(sfxHeader);
    win::lstrcpy(selfPath, path.c_str());
    win::testing::UseProgramFile(selfPath);
    int result = 0;
    int code = WithAbortFrame([&] { result = InitSelfExtractor(); });
    if (code == kNoAbort) {
        EXPECT_EQ(result, 1);
    }
    return code;
}

// Must match the program's text letter for letter, since the whole box line is compared.
const char kZipChanged[] = "ZIP is damaged or has been changed since it was created";

} // namespace

TEST(StartUp, HoldsTheBuildersStringsWhereTheDialogFindsThem) {
    tarvel_test::TempFolder folder;
    tarvel_test::ShownBoxes boxes;
    LaidOutFile file = tarvel_test::LayOut(
        tarvel_test::SmallProgram(), Block({"C:\\GAMES\\TARVEL", "setup.sh -q", "Insert disk 2."}),
        tarvel_test::EmptyArchive(), 14);
    ASSERT_EQ(StartUp(folder, file), 0);
    EXPECT_STREQ(unzipToFolder, "C:\\GAMES\\TARVEL");
    EXPECT_STREQ(afterUnzipCommand, "setup.sh -q");
    ASSERT_NE(startupMessage, nullptr);
    EXPECT_STREQ(startupMessage, "Insert disk 2.");
    EXPECT_STREQ(LookupMessage(kMsgUnzipAborted), "Unzip Aborted");
    EXPECT_TRUE(boxes.Take().empty()) << "start-up shows nothing itself";
    ReleaseResources();
}

TEST(StartUp, EndRecordProbe) {
    struct Case {
        const char* label;
        void (*change)(LaidOutFile&);
        bool passes;
    };
    const Case cases[] = {
        {"end record where the record says", [](LaidOutFile&) {}, true},
        {"offset 0 skips the probe",
         [](LaidOutFile& f) {
             f.endRecordOffset = 0;
             tarvel_test::CutTo(f, f.zipStart);
         },
         true},
        {"a comment that ends the file",
         [](LaidOutFile& f) {
             f.bytes[f.endRecordOffset + zip::kEndCommentLength] = 3;
             f.bytes.insert(f.bytes.end(), {'a', 'b', 'c'});
         },
         true},
        {"file ends inside the end record's last 18 bytes",
         [](LaidOutFile& f) { tarvel_test::CutTo(f, f.bytes.size() - 18); }, false},
        {"file ends inside the comment",
         [](LaidOutFile& f) { f.bytes[f.endRecordOffset + zip::kEndCommentLength] = 1; }, false},
        {"bytes behind the comment", [](LaidOutFile& f) { f.bytes.push_back(0); }, false},
        {"signature cut off", [](LaidOutFile& f) { tarvel_test::CutTo(f, f.endRecordOffset + 3); },
         false},
        {"archive grew behind the record", [](LaidOutFile& f) { f.endRecordOffset -= 1; }, false},
        {"offset past the file's end", [](LaidOutFile& f) { f.endRecordOffset = 1u << 20; }, false},
        {"offset past any file position", [](LaidOutFile& f) { f.endRecordOffset = 0x80000000u; },
         false},
    };
    tarvel_test::ShownBoxes boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tarvel_test::TempFolder folder;
        LaidOutFile file = tarvel_test::LayOut(tarvel_test::SmallProgram(), Block({"", "", ""}));
        c.change(file);
        tarvel_test::Fill(file);
        EXPECT_EQ(StartUp(folder, file), c.passes ? 0 : kAbortFailed);
        std::vector<std::string> expected;
        if (!c.passes) expected.push_back(tarvel_test::StopBox(kZipChanged));
        EXPECT_EQ(boxes.Take(), expected);
        ReleaseResources();
        win::LocalFree(
            messageBuffer); // the program keeps it to its end; the next case makes its own
        messageBuffer = nullptr;
    }
}

// In a file of 4 GiB or more the record keeps the end record's offset in 32 bits; the file's size
// gives the rest, since the end record lies within 64 KiB and a little of the file's end.
TEST(StartUp, EndRecordPlaceFromTheLowBitsAndTheSize) {
    constexpr uint64_t k4G = uint64_t{1} << 32;
    struct Case {
        const char* label;
        uint32_t recorded;
        uint64_t fileSize;
        int64_t place;
    } cases[] = {
        {"a small file: the offset itself", 1000, 1022, 1000},
        {"the signature just fits", 1000, 1004, 1000},
        {"the signature does not fit", 1000, 1003, -1},
        {"an offset past a small file", 0x80000000u, 5000, -1},
        {"a file too short for any signature", 0, 3, -1},
        {"past 4 GiB", 5000, k4G + 5022, int64_t(k4G) + 5000},
        {"just below 4 GiB in a file just above", 0xFFFFFF00u, k4G + 100, 0xFFFFFF00},
        {"past 36 GiB", 10, 9 * k4G + 30, int64_t(9 * k4G) + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EndRecordPlace(c.recorded, c.fileSize), c.place);
    }
}

// Files made by the builder from an archive that zip made, run end to end.
TEST(StartUp, ProgramShowsTheStartUpMessageBeforeTheDialog) {
    struct Case {
        const char* label;
        std::string options;
        std::string message; // empty: no box before the dialog
        bool configured;     // the folder /tmp/tarvel-unused and the command "sh setup.sh"
    };
    // The options are pasted into a shell command as they are, so values with spaces carry their
    // own single quotes.
    const Case cases[] = {
        {"folder, command and message",
         "-d /tmp/tarvel-unused -c 'sh setup.sh' -m 'Welcome to the demonstration.'",
         "Welcome to the demonstration.", true},
        {"folder and command, no message", "-d /tmp/tarvel-unused -c 'sh setup.sh'", "", true},
        {"no options", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tarvel_test::TempFolder folder;
        tarvel_test::WriteFile(folder / "readme.txt", std::string("hello\n"));
        ASSERT_EQ(tarvel_test::Shell("cd " + tarvel_test::Quoted(folder.path().string()) +
                                     " && zip -q in.zip readme.txt"),
                  0);
        std::string path = folder / "demo-sfx";
        // Both paths are quoted for the shell, while c.options is left bare so that it splits into
        // separate arguments. The output path comes before the archive.
        ASSERT_EQ(tarvel_test::Shell(std::string(TARVEL_SFX_MAKE) + " -q " + c.options + " " +
                                     tarvel_test::Quoted(path) + " " +
                                     tarvel_test::Quoted(folder / "in.zip")),
                  0);
        // With an empty script nothing starts the unzipping, so the program is expected to end
        // with exit code 1.
        tarvel_test::ScriptRun run = tarvel_test::RunScript(path, "", folder);
        EXPECT_EQ(run.exitCode, 1) << "closed without a run: " << run.Joined() << run.stderrText;

        auto isBox = [](const std::string& line) { return line.rfind("box ", 0) == 0; };
        // Both searches give positions in the same transcript, so comparing the iterators tells
        // which line was written first; the end position stands for a line that never came.
        auto firstBox = std::find_if(run.transcript.begin(), run.transcript.end(), isBox);
        auto dialog =
            std::find_if(run.transcript.begin(), run.transcript.end(),
                         [](const std::string& line) { return line.rfind("dialog ", 0) == 0; });
        if (c.configured && dialog != run.transcript.end()) {
            // The dialog shows the folder in its field and, the command being longer than ten
            // characters, the command beneath the run-after checkbox.
            auto has = [&](const std::string& start) {
                // Only the start of a line is compared, so whatever the transcript writes after
                // the control's text does not matter.
                return std::any_of(
                    run.transcript.begin(), run.transcript.end(),
                    [&](const std::string& line) { return line.rfind(start, 0) == 0; });
            };
            EXPECT_TRUE(has("control 106 EDIT text=\"/tmp/tarvel-unused\"")) << run.Joined();
            // "sh setup.sh" has 11 characters, just over the ten from which the command gets its
            // own line; a shorter command in the cases above would not appear in this control.
            EXPECT_TRUE(has("control 103 STATIC text=\"sh setup.sh\"")) << run.Joined();
        }
        if (c.message.empty()) {
            // Boxes are allowed after the dialog has appeared; only one that comes before it would
            // be wrong when no message was given.
            EXPECT_TRUE(firstBox == run.transcript.end() || firstBox > dialog) << run.Joined();
            continue;
        }
        // Must come before the next check, which reads the line the iterator points to.
        ASSERT_NE(firstBox, run.transcript.end()) << run.Joined();
        // The flags are 0, a plain box with an OK button and no icon, unlike the 0x0010 stop icon
        // of the refusals.
        EXPECT_EQ(*firstBox, "box owner=none flags=0x0000 title=\"Tarvel Self-Extractor\" text=\"" +
                                 c.message + "\"");
        EXPECT_LT(firstBox, dialog) << "the box comes before the dialog";
    }
}
