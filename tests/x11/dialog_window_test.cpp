// The main dialog as a real window on an X display: what the window manager is told of it, where
// it stands, and what a person sees in it (the face, the default button's frame, the focus mark
// that Tab moves, the 3D look), checked on screenshots.
#include <gtest/gtest.h>

#include "dialog_layout.h"
#include "e2e/e2e_support.h"

using namespace tarvel_test;

namespace {

struct DesktopFixture {
    TempFolder folder;
    Xvfb server;
    std::string program;

    explicit DesktopFixture(const std::string& name = "setup.run", SfxOptions options = {},
                            const XvfbOptions& display = XvfbOptions())
        : server(display) {
        PutFile(folder / "files/readme.txt", "Read me.\n");
        PutFile(folder / "files/data/notes.txt", std::string(5000, 'n'));
        if (options.folder.empty()) options.Folder(folder / "unzipped");
        program = BuildSfx(folder / name, {folder / "files"}, options);
    }
};

TEST(DesktopWindow, IsOneFixedSizeDialogCentredOnTheScreenWithItsTitleAndTheFocus) {
    TARVEL_REQUIRE_DESKTOP();
    DesktopFixture desktop("архив-Ωμέγα.run");
    Probe probe(desktop.server);
    DesktopRun run(desktop.program, desktop.server.name(), desktop.folder,
                   IsolatedEnvironment(desktop.folder));
    Window window = WaitForDialog(probe, run);
    ASSERT_NE(window, 0u);

    EXPECT_EQ(probe.Title(window), "Tarvel Self-Extractor - архив-Ωμέγα.run");
    // WM_NAME is Latin-1, which holds none of these letters.
    std::string unknown(5, '?');
    EXPECT_EQ(probe.Property(window, "WM_NAME", XA_STRING),
              "Tarvel Self-Extractor - " + unknown + "-" + unknown + ".run");
    EXPECT_EQ(probe.Property(window, "WM_CLASS", XA_STRING),
              std::string("tarvel-sfx\0Tarvel-sfx\0", 22));
    EXPECT_EQ(probe.Cardinals(window, "_NET_WM_WINDOW_TYPE"),
              std::vector<long>{static_cast<long>(probe.Intern("_NET_WM_WINDOW_TYPE_DIALOG"))});
    EXPECT_EQ(probe.Cardinals(window, "WM_PROTOCOLS"),
              std::vector<long>{static_cast<long>(probe.Intern("WM_DELETE_WINDOW"))});
    EXPECT_TRUE(probe.Cardinals(window, "WM_TRANSIENT_FOR").empty());

    DialogLayout layout;
    Geometry place = probe.Place(window);
    EXPECT_EQ(place.width, layout.Width());
    EXPECT_EQ(place.height, layout.Height());
    EXPECT_EQ(place.x, (1024 - layout.Width()) / 2);
    EXPECT_EQ(place.y, (768 - layout.Height()) / 2);
    // One size only: the smallest and the largest are the window's own.
    std::vector<long> hints = probe.Cardinals(window, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 9u);
    EXPECT_EQ(hints[0] & (16 | 32), 16 | 32);
    EXPECT_EQ(hints[5], layout.Width());
    EXPECT_EQ(hints[6], layout.Height());
    EXPECT_EQ(hints[7], layout.Width());
    EXPECT_EQ(hints[8], layout.Height());

    EXPECT_TRUE(WaitUntil([&] { return probe.Focus() == window; })) << "the focus stayed away";
    Keys(desktop.server, "Escape");
    EXPECT_TRUE(probe.WaitUntilGone(window));
    EXPECT_NE(run.Wait(), -1) << "Escape, which is Close, did not end the program";
}

TEST(DesktopWindow, DrawsTheWholeDialogAndMovesTheFocusMarkWithTab) {
    TARVEL_REQUIRE_DESKTOP();
    DesktopFixture desktop;
    Probe probe(desktop.server);
    DesktopRun run(desktop.program, desktop.server.name(), desktop.folder,
                   IsolatedEnvironment(desktop.folder));
    Window window = WaitForDialog(probe, run);
    ASSERT_NE(window, 0u);
    DialogLayout layout;
    Image shot = ScreenshotWhen(desktop.server, window, desktop.folder / "dialog.xwd",
                                [](const Image& image) { return ShowsText(image); });
    ASSERT_EQ(shot.width, layout.Width());

    // With no window manager, the window draws its own caption, white text on navy.
    Box caption{layout.Frame(), layout.Frame(), layout.Width() - layout.Frame(),
                layout.Frame() + layout.Caption()};
    EXPECT_GT(Count(shot, caption, kNavy), caption.right * 10);
    EXPECT_GT(Count(shot, caption, kWhite), 100) << "no title text in the caption";
    // The face, between the controls and under the last one.
    EXPECT_EQ(shot.At(layout.Frame() + 2, layout.Height() - layout.Frame() - 1), kFace);
    EXPECT_EQ(shot.At(layout.Unzip().left - 4, layout.Unzip().CentreY()), kFace);
    // Every button shows its label; only the default button, Unzip, wears a second outline.
    for (Box button :
         {layout.Unzip(), layout.RunTarvel(), layout.Close(), layout.About(), layout.Help()}) {
        EXPECT_EQ(shot.At(button.left, button.CentreY()), kBlack);
        EXPECT_GT(Count(shot,
                        Box{button.left + 3, button.top + 3, button.right - 3, button.bottom - 3},
                        kBlack),
                  40);
    }
    EXPECT_EQ(shot.At(layout.Unzip().left + 1, layout.Unzip().CentreY()), kBlack);
    EXPECT_EQ(shot.At(layout.Close().left + 1, layout.Close().CentreY()), kFace);
    // The folder field has the focus: white, its text selected (navy) and no focus mark
    // elsewhere.
    Box field = layout.Folder();
    EXPECT_EQ(shot.At(field.right - 3, field.CentreY()), kWhite);
    EXPECT_GT(Count(shot, field, kNavy), 200);
    EXPECT_FALSE(HasDottedLine(shot, layout.Overwrite()));
    // The introduction's two lines stay above the folder's label.
    EXPECT_GT(Count(shot, layout.Control(6, 6, 162, 19), kBlack), 300);

    Keys(desktop.server, "Tab");
    shot = ScreenshotWhen(
        desktop.server, window, desktop.folder / "tab1.xwd",
        [&](const Image& image) { return HasDottedLine(image, layout.Overwrite()); });
    EXPECT_TRUE(HasDottedLine(shot, layout.Overwrite())) << "Tab did not reach the check box";
    EXPECT_EQ(Count(shot, field, kNavy), 0) << "the field kept its selection without the focus";

    Keys(desktop.server, "Tab");
    shot = ScreenshotWhen(desktop.server, window, desktop.folder / "tab2.xwd",
                          [&](const Image& image) { return HasDottedLine(image, layout.Unzip()); });
    EXPECT_FALSE(HasDottedLine(shot, layout.Overwrite()));
    EXPECT_TRUE(HasDottedLine(shot, layout.Unzip())) << "Tab did not reach Unzip";
    // The heavy frame goes with the focus to the button that Enter now presses.
    Keys(desktop.server, "Tab");
    shot = ScreenshotWhen(
        desktop.server, window, desktop.folder / "tab3.xwd",
        [&](const Image& image) { return HasDottedLine(image, layout.RunTarvel()); });
    EXPECT_EQ(shot.At(layout.RunTarvel().left + 1, layout.RunTarvel().CentreY()), kBlack);
    EXPECT_EQ(shot.At(layout.Unzip().left + 1, layout.Unzip().CentreY()), kFace)
        << "Unzip kept the frame while Run Tarvel has the focus";
    Keys(desktop.server, "Escape");
    EXPECT_NE(run.Wait(), -1) << "Escape, which is Close, did not end the program";
}

// A name of 61 characters: the window manager is told it whole, while the caption the window draws
// and the introduction shorten it in the middle, the one within its bar, the other within the two
// lines of its control.
TEST(DesktopWindow, KeepsALongFileNameWithinTheCaptionAndTheIntroduction) {
    TARVEL_REQUIRE_DESKTOP();
    const std::string name = "demonstration-archive-with-a-long-name-for-the-dialog-201.run";
    DesktopFixture desktop(name);
    Probe probe(desktop.server);
    DesktopRun run(desktop.program, desktop.server.name(), desktop.folder,
                   IsolatedEnvironment(desktop.folder));
    Window window = WaitForDialog(probe, run);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(probe.Title(window), "Tarvel Self-Extractor - " + name);
    DialogLayout layout;
    Image shot = ScreenshotWhen(desktop.server, window, desktop.folder / "long.xwd",
                                [](const Image& image) { return ShowsText(image); });
    ASSERT_EQ(shot.width, layout.Width());

    Box intro = layout.Control(6, 6, 162, 19);
    EXPECT_GT(Count(shot, Box{intro.left, intro.top, intro.right, intro.top + 26}, kBlack), 300);
    EXPECT_EQ(Count(shot, Box{intro.left, intro.top + 26, intro.right, intro.bottom}, kBlack), 0)
        << "a third line of the introduction";
    // The caption's text is centred with room at both ends (3 pixels), not cut at its bar's end.
    Box caption{layout.Frame(), layout.Frame(), layout.Width() - layout.Frame(),
                layout.Frame() + layout.Caption()};
    int first = caption.right, last = caption.left - 1;
    for (int x = caption.left; x < caption.right; ++x) {
        if (Count(shot, Box{x, caption.top, x + 1, caption.bottom}, kWhite) == 0) continue;
        first = std::min(first, x);
        last = x;
    }
    EXPECT_GE(first, caption.left + 3);
    EXPECT_LT(last, caption.right - 3);
    EXPECT_LE(std::abs((first - caption.left) - (caption.right - 1 - last)), 3);
    Keys(desktop.server, "Escape");
    EXPECT_NE(run.Wait(), -1);
}

TEST(DesktopWindow, ShowsItsPictureAgainWhereAnotherWindowUncoversIt) {
    TARVEL_REQUIRE_DESKTOP();
    DesktopFixture desktop;
    Probe probe(desktop.server);
    DesktopRun run(desktop.program, desktop.server.name(), desktop.folder,
                   IsolatedEnvironment(desktop.folder));
    Window window = WaitForDialog(probe, run);
    ASSERT_NE(window, 0u);
    Image before = ScreenshotWhen(desktop.server, window, desktop.folder / "before.xwd",
                                  [](const Image& image) { return ShowsText(image); });

    // Another program's window, black, over the whole dialog, then gone again.
    Display* display = probe.display();
    Geometry place = probe.Place(window);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    Window cover =
        XCreateWindow(display, DefaultRootWindow(display), place.x - 10, place.y - 10,
                      place.width + 20, place.height + 20, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    Pause(200);
    XDestroyWindow(display, cover);
    XSync(display, False);
    Image after = ScreenshotWhen(desktop.server, window, desktop.folder / "after.xwd",
                                 [&](const Image& image) { return image.pixels == before.pixels; });
    ASSERT_EQ(after.pixels.size(), before.pixels.size());
    EXPECT_TRUE(after.pixels == before.pixels) << "the uncovered dialog was not drawn again";
    Keys(desktop.server, "Escape");
    EXPECT_NE(run.Wait(), -1);
}

// The least window manager there is: it takes over the root's children and maps each window
// that asks, as it stands.
class MinimalWindowManager {
  public:
    explicit MinimalWindowManager(const Xvfb& server) : probe_(server) {
        XSelectInput(probe_.display(), DefaultRootWindow(probe_.display()),
                     SubstructureRedirectMask);
        XSync(probe_.display(), False);
    }
    // Answers the requests that have come.
    void Serve() {
        while (XPending(probe_.display()) > 0) {
            XEvent event;
            XNextEvent(probe_.display(), &event);
            if (event.type == MapRequest) XMapWindow(probe_.display(), event.xmaprequest.window);
        }
        XFlush(probe_.display());
    }

  private:
    Probe probe_;
};

TEST(DesktopWindow, LeavesTheTitleBarToAWindowManager) {
    TARVEL_REQUIRE_DESKTOP();
    DesktopFixture desktop;
    MinimalWindowManager manager(desktop.server);
    Probe probe(desktop.server);
    DesktopRun run(desktop.program, desktop.server.name(), desktop.folder,
                   IsolatedEnvironment(desktop.folder));
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] {
        manager.Serve();
        std::vector<Window> windows = probe.Windows(run.pid());
        window = windows.empty() ? 0 : windows.back();
        return window != 0;
    })) << run.Errors();
    // The window is the dialog's face in its thin frame, with no caption of its own.
    DialogLayout layout;
    int frame = 1;
    EXPECT_EQ(probe.Place(window).width, layout.UnitsX(230) + 2 * frame);
    EXPECT_EQ(probe.Place(window).height, layout.UnitsY(114) + 2 * frame);
    Image shot = ScreenshotWhen(desktop.server, window, desktop.folder / "managed.xwd",
                                [](const Image& image) { return ShowsText(image); });
    // Above the first line of the introduction there is only the frame and the face.
    Box top{frame, frame, shot.width - frame, frame + layout.UnitsY(6)};
    EXPECT_EQ(Count(shot, top, kFace), (top.right - top.left) * (top.bottom - top.top))
        << "a caption was drawn into the dialog's face";
    probe.Close(window);
    EXPECT_NE(run.Wait(), -1);
}

TEST(DesktopWindow, BevelsTheControlsInThe3dLook) {
    TARVEL_REQUIRE_DESKTOP();
    DesktopFixture desktop("setup.run", SfxOptions().ThreeD());
    Probe probe(desktop.server);
    DesktopRun run(desktop.program, desktop.server.name(), desktop.folder,
                   IsolatedEnvironment(desktop.folder));
    Window window = WaitForDialog(probe, run);
    ASSERT_NE(window, 0u);
    DialogLayout layout;
    layout.threeD = true;
    EXPECT_EQ(probe.Place(window).width, layout.Width());
    Image shot = ScreenshotWhen(desktop.server, window, desktop.folder / "dialog3d.xwd",
                                [](const Image& image) { return ShowsText(image); });
    // A raised button is lit at its top left and dark at its bottom right; the sunken field the
    // other way round.
    Box help = layout.Help();
    EXPECT_EQ(shot.At(help.left, help.CentreY()), kWhite);
    EXPECT_EQ(shot.At(help.right - 1, help.CentreY()), kBlack);
    Box field = layout.Folder();
    EXPECT_EQ(shot.At(field.left, field.CentreY()), 0x808080u);
    EXPECT_EQ(shot.At(field.right - 1, field.CentreY()), kWhite);
    Keys(desktop.server, "Escape");
    EXPECT_NE(run.Wait(), -1) << "Escape, which is Close, did not end the program";
}

} // namespace
