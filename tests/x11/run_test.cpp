// Unzipping from the desktop window: a folder typed into the field (in Greek and Cyrillic as well),
// the run with its status line, hourglass and progress in the title, the abort question that a
// key or the close button brings up while the run polls, and the end of the program when the
// display goes away mid-run.
#include <filesystem>
#include <signal.h>

#include <gtest/gtest.h>

#include "dialog_layout.h"
#include "e2e/e2e_support.h"

using namespace tarvel_test;

namespace {

constexpr unsigned kArrowGlyph = 68, kWatchGlyph = 150;
constexpr size_t kLargeSize = 4 << 20;

// Bytes that DEFLATE cannot shrink much, so that writing them takes many pieces.
std::string NoiseBytes(size_t size) {
    std::string bytes(size, 0);
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245 + 12345;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

struct RunFixture {
    TempFolder folder;
    Xvfb server;
    Probe probe{server};
    std::string program;

    RunFixture() {
        PutFile(folder / "files/a-large.bin", NoiseBytes(kLargeSize));
        PutFile(folder / "files/b-readme.txt", "Read me.\n");
        std::string archive = folder / "files.zip";
        EXPECT_EQ(Shell("cd " + Quoted(folder / "files") + " && zip -q -r " + Quoted(archive) +
                        " a-large.bin b-readme.txt"),
                  0);
        program =
            BuildSfx(folder / "setup.run", {archive}, SfxOptions().Folder(folder / "unzipped"));
    }

    bool SameShape(const Probe::Shape& a, const Probe::Shape& b) {
        return a.width == b.width && a.height == b.height && a.xhot == b.xhot && a.yhot == b.yhot;
    }
};

// Alt+U, then a key while the run goes on: the abort question. Keys that reach the program while
// it is stopped arrive together when it goes on, as keys typed while a busy program does not read
// do, so the second waits until the run polls. True when the question came.
bool AskDuringTheRun(const RunFixture& fixture, const DesktopRun& run, Window dialog) {
    {
        HeldStill held(run.pid());
        fixture.probe.WatchKeys(dialog);
        OnDisplay(fixture.server, "xdotool key --delay 0 alt+u x 2>/dev/null");
        EXPECT_TRUE(fixture.probe.WaitForKeyPress(dialog, 'x')) << "the keys never reached it";
    }
    bool asked = WaitUntil([&] { return fixture.probe.Windows(run.pid()).size() == 2; });
    EXPECT_TRUE(asked) << "a key during the run asked nothing";
    return asked;
}

TEST(DesktopRun, UnzipsIntoTheFolderTypedAndShowsTheResult) {
    TARVEL_REQUIRE_DESKTOP();
    RunFixture fixture;
    std::string target = fixture.folder / "Ωμέγα-Жук";
    fixture.probe.AddKeysFor(target);
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);
    DialogLayout layout;
    Image before = ScreenshotWhen(fixture.server, dialog, fixture.folder / "before.xwd",
                                  [](const Image& image) { return ShowsText(image); });
    EXPECT_EQ(Count(before, layout.StatusLine(), kBlack), 0) << "the status line starts empty";

    // The field's text is selected, so typing replaces it.
    Type(fixture.server, target);
    Keys(fixture.server, "alt+u");
    ASSERT_TRUE(WaitUntil([&] { return fixture.probe.Windows(run.pid()).size() == 2; }))
        << "no box after the run";
    Window box = fixture.probe.Windows(run.pid()).back();
    EXPECT_EQ(fixture.probe.Title(box), "Tarvel Self-Extractor");
    EXPECT_EQ(fixture.probe.Cardinals(box, "WM_TRANSIENT_FOR"),
              std::vector<long>{static_cast<long>(dialog)});
    // Centred over the dialog.
    Geometry over = fixture.probe.Place(dialog), it = fixture.probe.Place(box);
    EXPECT_NEAR(it.x + it.width / 2.0, over.x + over.width / 2.0, 1);
    EXPECT_NEAR(it.y + it.height / 2.0, over.y + over.height / 2.0, 1);

    EXPECT_EQ(ReadText(target + "/b-readme.txt"), "Read me.\n");
    EXPECT_EQ(std::filesystem::file_size(target + "/a-large.bin"), kLargeSize);
    auto statusShown = [&](const Image& image) {
        return Count(image, layout.StatusLine(), kBlack) > 100;
    };
    Image after = ScreenshotWhen(fixture.server, dialog, fixture.folder / "after.xwd", statusShown);
    EXPECT_TRUE(statusShown(after)) << "no result in the status line";

    // The run is over: the title has no percent any more.
    EXPECT_EQ(fixture.probe.Title(dialog), "Tarvel Self-Extractor - setup.run");

    KeysTo(fixture.probe, fixture.server, box, "Return");
    EXPECT_TRUE(fixture.probe.WaitUntilGone(box));
    KeysTo(fixture.probe, fixture.server, dialog, "Escape");
    EXPECT_NE(run.Wait(), -1);
}

TEST(DesktopRun, AsksBeforeAbortingWithTheHourglassUpAndGoesOnAfterNo) {
    TARVEL_REQUIRE_DESKTOP();
    RunFixture fixture;
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);
    DialogLayout layout;
    MovePointer(fixture.server, dialog, layout.Width() / 2, layout.Height() - 5);
    Probe::Shape arrow = fixture.probe.CursorFontShape(kArrowGlyph);
    Probe::Shape watch = fixture.probe.CursorFontShape(kWatchGlyph);
    EXPECT_TRUE(fixture.SameShape(fixture.probe.PointerShape(), arrow));

    ASSERT_TRUE(AskDuringTheRun(fixture, run, dialog));
    // The run stands still while the question is up: the hourglass stays over the dialog.
    MovePointer(fixture.server, dialog, layout.Width() / 2, layout.Height() - 8);
    EXPECT_TRUE(fixture.SameShape(fixture.probe.PointerShape(), watch)) << "no hourglass";
    // A file takes its name only when it is complete.
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "unzipped/a-large.bin"));
    // The status line names the file being written ("Unzipping a-large.bin").
    Box status = layout.StatusLine();
    auto statusShown = [&](const Image& image) { return Count(image, status, kBlack) > 100; };
    Image during =
        ScreenshotWhen(fixture.server, dialog, fixture.folder / "during.xwd", statusShown);
    EXPECT_TRUE(statusShown(during)) << "the status line is empty during the run";

    KeysTo(fixture.probe, fixture.server, fixture.probe.Windows(run.pid()).back(), "n");
    // The run goes on to its end: the success box.
    ASSERT_TRUE(WaitUntil([&] {
        return std::filesystem::exists(fixture.folder / "unzipped/b-readme.txt") &&
               fixture.probe.Windows(run.pid()).size() == 2;
    }));
    EXPECT_EQ(std::filesystem::file_size(fixture.folder / "unzipped/a-large.bin"), kLargeSize);
    // Then the result.
    auto resultShown = [&](const Image& image) {
        return statusShown(image) && Count(image, status, kBlack) != Count(during, status, kBlack);
    };
    Image after = ScreenshotWhen(fixture.server, dialog, fixture.folder / "after.xwd", resultShown);
    EXPECT_TRUE(resultShown(after)) << "the status line did not change from the file to the result";
    MovePointer(fixture.server, dialog, layout.Width() / 2, layout.Height() - 6);
    EXPECT_TRUE(fixture.SameShape(fixture.probe.PointerShape(), arrow))
        << "the arrow did not come back";
    KeysTo(fixture.probe, fixture.server, fixture.probe.Windows(run.pid()).back(), "Return");
    KeysTo(fixture.probe, fixture.server, dialog, "Escape");
    EXPECT_NE(run.Wait(), -1);
}

TEST(DesktopRun, EndsTheRunAndTheDialogWhenTheAbortIsConfirmed) {
    TARVEL_REQUIRE_DESKTOP();
    RunFixture fixture;
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(AskDuringTheRun(fixture, run, dialog));
    KeysTo(fixture.probe, fixture.server, fixture.probe.Windows(run.pid()).back(), "y");
    EXPECT_NE(run.Wait(), -1) << "the dialog stayed after the abort";
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "unzipped/a-large.bin"))
        << "the abort left a partial file";
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "unzipped/b-readme.txt"));
}

// Alt+U, then the window manager's close button while the run goes on: true when the abort
// question came.
bool CloseDuringTheRun(const RunFixture& fixture, const DesktopRun& run, Window dialog) {
    {
        HeldStill held(run.pid());
        fixture.probe.WatchKeys(dialog);
        OnDisplay(fixture.server, "xdotool key --delay 0 alt+u 2>/dev/null");
        EXPECT_TRUE(fixture.probe.WaitForKeyPress(dialog, 'u')) << "the keys never reached it";
        fixture.probe.Close(dialog);
        XSync(fixture.probe.display(), False);
    }
    bool asked = WaitUntil([&] { return fixture.probe.Windows(run.pid()).size() == 2; });
    EXPECT_TRUE(asked) << "the close button asked nothing during the run";
    return asked;
}

// The close button while the run writes asks whether to stop, as a click on the dialog does, and
// No goes on to the end; meanwhile the title shows how far the run has come.
TEST(DesktopRun, TheCloseButtonDuringARunAsksAndNoGoesOnWithTheShareDoneInTheTitle) {
    TARVEL_REQUIRE_DESKTOP();
    RunFixture fixture;
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(CloseDuringTheRun(fixture, run, dialog));
    std::string title = fixture.probe.Title(dialog);
    size_t sign = title.find("% - ");
    ASSERT_NE(sign, std::string::npos) << title;
    int percent = std::stoi(title.substr(0, sign));
    EXPECT_TRUE(percent >= 0 && percent < 100) << title;
    EXPECT_EQ(title.substr(sign + 4), "Tarvel Self-Extractor - setup.run");

    Window question = fixture.probe.Windows(run.pid()).back();
    KeysTo(fixture.probe, fixture.server, question, "n");
    ASSERT_TRUE(WaitUntil([&] {
        std::vector<Window> windows = fixture.probe.Windows(run.pid());
        return windows.size() == 2 && windows.back() != question;
    })) << "no box at the run's end";
    EXPECT_EQ(std::filesystem::file_size(fixture.folder / "unzipped/a-large.bin"), kLargeSize);
    EXPECT_EQ(fixture.probe.Title(dialog), "Tarvel Self-Extractor - setup.run");
    KeysTo(fixture.probe, fixture.server, fixture.probe.Windows(run.pid()).back(), "Return");
    KeysTo(fixture.probe, fixture.server, dialog, "Escape");
    EXPECT_EQ(run.Wait(), 0);
}

TEST(DesktopRun, YesToTheCloseButtonsQuestionStopsTheRun) {
    TARVEL_REQUIRE_DESKTOP();
    RunFixture fixture;
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(CloseDuringTheRun(fixture, run, dialog));
    KeysTo(fixture.probe, fixture.server, fixture.probe.Windows(run.pid()).back(), "y");
    EXPECT_EQ(run.Wait(), 1) << "Yes did not stop the run";
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "unzipped/a-large.bin"));
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "unzipped/b-readme.txt"));
}

TEST(DesktopRun, EndsWithStatus2WhenTheDisplayGoesAwayMidRun) {
    TARVEL_REQUIRE_DESKTOP();
    RunFixture fixture;
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(AskDuringTheRun(fixture, run, dialog));
    fixture.probe.Disconnect();
    fixture.server.Kill();
    EXPECT_EQ(run.Wait(), 2);
    EXPECT_EQ(run.Errors(), "tarvel-sfx: the connection to the X display was lost\n");
}

} // namespace
