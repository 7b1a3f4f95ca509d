// Working the dialog with the keyboard and the mouse on the desktop: a mnemonic and a click open
// the boxes, Enter and a click answer them, the window manager's close button acts as Close, and
// a click on the Close button ends the program.
#include <gtest/gtest.h>

#include "dialog_layout.h"
#include "e2e/e2e_support.h"

using namespace tarvel_test;

namespace {

struct InputFixture {
    TempFolder folder;
    Xvfb server;
    Probe probe{server};
    std::string program;
    DialogLayout layout;

    InputFixture() {
        PutFile(folder / "files/readme.txt", "Read me.\n");
        program = BuildSfx(folder / "setup.run", {folder / "files"},
                           SfxOptions().Folder(folder / "unzipped"));
    }
    // The box over the dialog, once there is one.
    Window Box(DesktopRun& run) {
        Window box = 0;
        WaitUntil([&] {
            std::vector<Window> windows = probe.Windows(run.pid());
            box = windows.size() == 2 ? windows.back() : 0;
            return box != 0;
        });
        return box;
    }
};

TEST(DesktopInput, AMnemonicAndAClickOpenTheBoxesAndEnterAndAClickAnswerThem) {
    TARVEL_REQUIRE_DESKTOP();
    InputFixture fixture;
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);

    Keys(fixture.server, "alt+a");
    Window about = fixture.Box(run);
    ASSERT_NE(about, 0u) << "Alt+A opened no About box";
    EXPECT_EQ(fixture.probe.Cardinals(about, "WM_TRANSIENT_FOR"),
              std::vector<long>{static_cast<long>(dialog)});
    EXPECT_TRUE(WaitUntil([&] { return fixture.probe.Focus() == about; }));
    Keys(fixture.server, "Return");
    EXPECT_TRUE(fixture.probe.WaitUntilGone(about));
    EXPECT_TRUE(WaitUntil([&] { return fixture.probe.Focus() == dialog; }))
        << "the dialog did not get the keyboard back";

    Box help = fixture.layout.Help();
    Click(fixture.server, dialog, help.CentreX(), help.CentreY());
    Window box = fixture.Box(run);
    ASSERT_NE(box, 0u) << "a click on Help opened no box";
    // The box's one button, OK, is centred at its bottom: click it as a person would.
    Geometry place = fixture.probe.Place(box);
    Image shot = ScreenshotWhen(fixture.server, box, fixture.folder / "help.xwd",
                                [](const Image& image) { return ShowsText(image); });
    int buttonY = place.height - fixture.layout.Frame() - 1;
    while (buttonY > 0 && shot.At(place.width / 2, buttonY) != kBlack)
        --buttonY;
    Click(fixture.server, box, place.width / 2, buttonY - 5);
    EXPECT_TRUE(fixture.probe.WaitUntilGone(box)) << "a click on OK left the box up";

    Box close = fixture.layout.Close();
    Click(fixture.server, dialog, close.CentreX(), close.CentreY());
    EXPECT_TRUE(fixture.probe.WaitUntilGone(dialog));
    EXPECT_NE(run.Wait(), -1) << "a click on Close left the program running";
}

TEST(DesktopInput, TheWindowManagersCloseButtonActsAsClose) {
    TARVEL_REQUIRE_DESKTOP();
    InputFixture fixture;
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);
    // On a box it answers the box; the dialog beneath stays.
    Keys(fixture.server, "alt+a");
    Window about = fixture.Box(run);
    ASSERT_NE(about, 0u);
    fixture.probe.Close(dialog);
    Pause(300);
    EXPECT_EQ(fixture.probe.Windows(run.pid()).size(), 2u) << "the dialog closed under its box";
    fixture.probe.Close(about);
    EXPECT_TRUE(fixture.probe.WaitUntilGone(about));
    fixture.probe.Close(dialog);
    EXPECT_TRUE(fixture.probe.WaitUntilGone(dialog));
    EXPECT_NE(run.Wait(), -1);
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "unzipped")) << "Close unzipped";
}

} // namespace
