// The folder field on the desktop as a person uses it: the caret between the letters, blinking
// while the dialog has the keyboard and resting without it; selection by keys and the mouse;
// paste from the clipboard and the primary selection, and copy out to other programs.
#include <filesystem>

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

bool HaveXclip() {
    return Shell("command -v xclip >/dev/null 2>&1") == 0;
}

#define TARVEL_REQUIRE_XCLIP()                                                                     \
    do {                                                                                           \
        TARVEL_REQUIRE_DESKTOP();                                                                  \
        if (!HaveXclip())                                                                          \
            GTEST_SKIP() << "xclip is not installed (tools/install-deps installs it): no other "   \
                            "program can hold or read the clipboard";                              \
    } while (0)

// Another program's hold on a selection ("clipboard" or "primary"): xclip keeps it until another
// program takes it or the server goes.
void Hold(const FieldFixture& fixture, const std::string& selection, const std::string& text) {
    EXPECT_EQ(Shell("printf %s " + Quoted(text) + " | DISPLAY=" + fixture.server.name() +
                    " xclip -selection " + selection + " -i"),
              0);
}

// What another program reads from a selection, "" when nobody answers.
std::string Read(const FieldFixture& fixture, const std::string& selection) {
    std::string out = fixture.folder / "read.txt";
    OnDisplay(fixture.server,
              "timeout 10 xclip -selection " + selection + " -o > " + Quoted(out) + " 2>/dev/null");
    return ReadText(out);
}

// Whether the program unzipped into folder: its file is there.
bool UnzippedInto(const std::string& folder) {
    return WaitUntil([&] { return std::filesystem::exists(folder + "/readme.txt"); });
}

TEST(DesktopField, APathPastedFromTheClipboardUnzipsThere) {
    TARVEL_REQUIRE_XCLIP();
    FieldFixture fixture;
    std::string pasted = fixture.folder / "pasted here";
    Hold(fixture, "clipboard", pasted + "\n"); // a line copied with its line feed
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);
    // The field's text is selected: the paste takes its place.
    Keys(fixture.server, "ctrl+v alt+u");
    EXPECT_TRUE(UnzippedInto(pasted)) << "nothing was unzipped into the pasted folder";
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "unzipped"));
    Keys(fixture.server, "Return Escape");
    EXPECT_NE(run.Wait(), -1);
}

TEST(DesktopField, ShiftInsertAndTheMiddleButtonPasteThePrimarySelection) {
    TARVEL_REQUIRE_XCLIP();
    FieldFixture fixture;
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);
    // Shift+Insert pastes the clipboard; then the middle button, clicked past the text's end,
    // pastes the primary selection there.
    Hold(fixture, "clipboard", fixture.folder / "first");
    Keys(fixture.server, "shift+Insert");
    Hold(fixture, "primary", "-then-second");
    MovePointer(fixture.server, dialog, fixture.field.right - 4, fixture.field.CentreY());
    EXPECT_EQ(OnDisplay(fixture.server, "xdotool click 2"), 0);
    Keys(fixture.server, "alt+u");
    EXPECT_TRUE(UnzippedInto(fixture.folder / "first-then-second"));
    Keys(fixture.server, "Return Escape");
    EXPECT_NE(run.Wait(), -1);
}

TEST(DesktopField, WhatIsSelectedAndCopiedReachesOtherPrograms) {
    TARVEL_REQUIRE_XCLIP();
    FieldFixture fixture;
    std::string folder = fixture.folder / "unzipped";
    DesktopRun run(fixture.program, fixture.server.name(), fixture.folder,
                   IsolatedEnvironment(fixture.folder));
    Window dialog = WaitForDialog(fixture.probe, run);
    ASSERT_NE(dialog, 0u);
    // Selected with the keyboard: the primary selection.
    Keys(fixture.server, "End shift+Home");
    EXPECT_TRUE(WaitUntil([&] { return Read(fixture, "primary") == folder; }, 10));
    // Selected with the mouse, from the text's start to past its end, over another program's
    // selection.
    Hold(fixture, "primary", "someone else's");
    Keys(fixture.server, "End");
    MovePointer(fixture.server, dialog, fixture.textLeft, fixture.field.CentreY());
    OnDisplay(fixture.server, "xdotool mousedown 1");
    MovePointer(fixture.server, dialog, fixture.field.right - 3, fixture.field.CentreY());
    OnDisplay(fixture.server, "xdotool mouseup 1");
    EXPECT_TRUE(WaitUntil([&] { return Read(fixture, "primary") == folder; }, 10))
        << "a drag selected nothing";
    // Ctrl+C copies to the clipboard, Ctrl+X cuts: the field is empty then.
    Keys(fixture.server, "ctrl+a ctrl+c");
    EXPECT_TRUE(WaitUntil([&] { return Read(fixture, "clipboard") == folder; }, 10));
    Hold(fixture, "clipboard", "gone");
    Keys(fixture.server, "ctrl+x");
    EXPECT_TRUE(WaitUntil([&] { return Read(fixture, "clipboard") == folder; }, 10));
    // An empty field: Unzip asks for a folder.
    Keys(fixture.server, "alt+u");
    EXPECT_TRUE(WaitUntil([&] { return fixture.probe.Windows(run.pid()).size() == 2; }));
    EXPECT_FALSE(std::filesystem::exists(folder));
    Keys(fixture.server, "Return Escape");
    EXPECT_NE(run.Wait(), -1);
}

} // namespace
