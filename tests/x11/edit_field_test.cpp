// The folder field on the desktop as a person uses it: the caret between the letters, blinking
// while the dialog has the keyboard and resting without it; selection by keys and the mouse;
// paste from the clipboard and the primary selection, and copy out to other programs.
#include <gtest/gtest.h>

#include "dialog_layout.h"
#include "e2e/e2e_support.h"

using namespace tarvel_test;

namespace {

struct FieldFixture {
    TempFolder folder;
    Xvfb server;
    Probe probe{server};
    std::string program;
    DialogLayout layout;
    Box field = layout.Folder();
    // The field's text starts inside its outline and a blank pixel.
    int textLeft = field.left + 2;

    FieldFixture() {
        PutFile(folder / "files/readme.txt", "Read me.\n");
        program = BuildSfx(folder / "setup.run", {folder / "files"},
                           SfxOptions().Folder(folder / "unzipped"));
    }
    Image Shot(Window dialog, const std::string& name) {
        return Screenshot(server, dialog, folder / (name + ".xwd"));
    }
    // Whether column x of the field is black over the text's middle rows, as the caret is.
    bool CaretAt(const Image& image, int x) const {
        for (int y = field.CentreY() - 4; y <= field.CentreY() + 4; ++y)
            if (image.At(x, y) != kBlack) return false;
        return true;
    }
};

TEST(DesktopField, TheCaretStandsBetweenLettersBlinksAndRestsWithoutTheKeyboard) {
    TARVEL_REQUIRE_DESKTOP();
    FieldFixture fixture;
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);
    // "dd" over the selected text; the caret at the end, then in front of the first d.
    Type(fixture.server, "dd");
    Image atEnd;
    ASSERT_TRUE(WaitUntil([&] {
        atEnd = fixture.Shot(dialog, "end");
        return Count(atEnd, fixture.field, kNavy) == 0 && Count(atEnd, fixture.field, kBlack) > 30;
    }));
    Keys(fixture.server, "Home");
    int before = fixture.textLeft - 1;
    Image atHome;
    ASSERT_TRUE(WaitUntil([&] {
        atHome = fixture.Shot(dialog, "home");
        return fixture.CaretAt(atHome, before);
    })) << "no caret in front of the first letter";
    // The first d is drawn whole, as it is with the caret elsewhere.
    Box firstLetter{fixture.textLeft, fixture.field.top + 2, fixture.textLeft + 5,
                    fixture.field.bottom - 2};
    for (int y = firstLetter.top; y < firstLetter.bottom; ++y)
        for (int x = firstLetter.left; x < firstLetter.right; ++x)
            ASSERT_EQ(atHome.At(x, y), atEnd.At(x, y)) << "the caret covers the letter at " << x;

    // It blinks: off a while, then on again.
    bool off = false, onAgain = false;
    WaitUntil(
        [&] {
            bool on = fixture.CaretAt(fixture.Shot(dialog, "blink"), before);
            off = off || !on;
            onAgain = off && on;
            return onAgain;
        },
        10);
    EXPECT_TRUE(off && onAgain) << "the caret does not blink";

    // Another window takes the keyboard: the caret goes and stays away, and comes back with it.
    Display* display = fixture.probe.display();
    Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(display, other);
    XSync(display, False);
    ASSERT_TRUE(WaitUntil([&] {
        XSetInputFocus(display, other, RevertToParent, CurrentTime);
        XSync(display, False);
        return fixture.probe.Focus() == other;
    }));
    Pause(300); // the focus change reaches the program
    for (int look = 0; look < 8; ++look) {
        EXPECT_FALSE(fixture.CaretAt(fixture.Shot(dialog, "away"), before))
            << "the caret shows without the keyboard";
        Pause(200);
    }
    XSetInputFocus(display, dialog, RevertToParent, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(WaitUntil([&] { return fixture.CaretAt(fixture.Shot(dialog, "back"), before); }))
        << "the caret did not come back with the keyboard";
    KeysTo(fixture.probe, fixture.server, dialog, "Escape");
    EXPECT_NE(run.Wait(), -1);
}

} // namespace
