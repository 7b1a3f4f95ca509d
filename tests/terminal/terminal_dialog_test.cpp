// A person at a terminal: a real self-extracting file, made by the builder from an archive that zip
// made, runs in a tmux pane; keys and clicks go in, and the checks are what that person would see
// on the screen, find on the disk, and get back as a terminal afterwards.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_screen.h"

using namespace tarvel_test;

namespace {

TEST(TerminalDialog, KeyboardRunFromStartToEnd) {
    TARVEL_REQUIRE_TMUX();
    TempFolder elsewhere;
    std::string target = (elsewhere.path() / "out").string();
    Fixture withTarget("-3 -d " + Quoted(target));
    TmuxSession terminal(withTarget.folder, withTarget.Run("TERM=xterm-256color LANG=C.UTF-8"));

    std::string screen = terminal.WaitFor("Tarvel Self-Extractor - demo-sfx");
    EXPECT_TRUE(Shows(screen, target)) << "the proposed folder:\n" << screen;
    EXPECT_TRUE(Shows(screen, "Overwrite Files Without Prompting"));
    EXPECT_TRUE(Shows(screen, "To unzip all files in demo-sfx"));
    // The field has the focus: the caret stands in it, after the folder. Tab moves the focus to
    // the check box, whose label is then marked.
    TmuxSession::Cursor caret = terminal.CursorPlace();
    EXPECT_TRUE(caret.shown);
    EXPECT_EQ(caret.row, RowOf(screen, target));
    EXPECT_EQ(caret.column, ColumnOf(screen, target) + static_cast<int>(target.size()));
    // Typing replaces the selected folder: UTF-8 letters, and Backspace takes the last one back.
    std::string folder = target + "/\xc3\xa9t\xc3\xa9";
    terminal.Keys(Quoted(folder + "\xc3\xa0"), true);
    terminal.Keys("BSpace");
    terminal.WaitFor(folder + " ");
    terminal.Keys("Tab");
    terminal.WaitFor("Overwrite");
    std::string reversed;
    WaitUntil([&] {
        reversed = ReverseText(terminal.StyledScreen());
        return Shows(reversed, "Overwrite");
    });
    EXPECT_TRUE(Shows(reversed, "Overwrite Files Without Prompting")) << reversed;
    EXPECT_FALSE(terminal.CursorPlace().shown) << "the field lost the focus, and its caret";

    // Enter presses the default button: the files are unzipped and the success box comes up.
    terminal.Keys("Enter");
    screen = terminal.WaitFor("3 files unzipped successfully", 20);
    terminal.Keys("Enter");
    EXPECT_EQ(ReadText(folder + "/hello.txt"), "hello\n");
    EXPECT_EQ(ReadText(folder + "/docs/numbers.txt"),
              ReadText(withTarget.folder / "source/docs/numbers.txt"));

    // Again without the overwrite check box (Alt+O): a question per file, answered by mnemonic.
    terminal.Keys("M-o");
    terminal.Keys("M-u");
    for (int file = 0; file < 3; ++file) {
        std::string asked = terminal.WaitFor("already exists");
        terminal.Keys("y");
        // Each question names its file, so the screen changes once this one is answered.
        WaitUntil([&] { return terminal.Screen() != asked; });
    }
    screen = terminal.WaitFor("3 files unzipped successfully");
    terminal.Keys("Enter");
    // The status line stays after the box.
    screen = terminal.WaitForScreen([](const std::string& s) { return !Shows(s, "OK"); });
    EXPECT_TRUE(Shows(screen, "3 files unzipped successfully")) << screen;

    // Close is the default button now; Escape closes as well.
    terminal.Keys("Escape");
    ExpectTerminalGivenBack(withTarget, terminal, 0);
}

// A folder pasted into the terminal goes into the field as text: its line feed presses nothing,
// and pasted letters never act as a button's mnemonic.
TEST(TerminalDialog, APastedFolderIsTypedIntoTheFieldWithoutItsControlCharacters) {
    TARVEL_REQUIRE_TMUX();
    TempFolder elsewhere;
    std::string pasted = (elsewhere.path() / "pasted").string();
    Fixture fixture("");
    TmuxSession terminal(fixture.folder, fixture.Run("TERM=xterm-256color LANG=C.UTF-8"));
    terminal.WaitFor("Tarvel Self-Extractor - demo-sfx");
    // The field's text is selected: the paste takes its place.
    terminal.Paste(pasted + "\n");
    std::string screen = terminal.WaitFor(pasted);
    // On the check box, a pasted "u" is no Alt+U. The field's caret shows when the keys after
    // it have been taken.
    terminal.Keys("Tab");
    ASSERT_TRUE(WaitUntil([&] { return !terminal.CursorPlace().shown; }));
    terminal.Paste("u\r");
    terminal.Keys("BTab");
    ASSERT_TRUE(WaitUntil([&] { return terminal.CursorPlace().shown; }));
    EXPECT_FALSE(std::filesystem::exists(pasted)) << "the paste pressed a button";
    terminal.Keys("M-u");
    terminal.WaitFor("3 files unzipped successfully", 20);
    EXPECT_EQ(ReadText(pasted + "/hello.txt"), "hello\n");
    terminal.Keys("Enter");
    terminal.Keys("Escape");
    ExpectTerminalGivenBack(fixture, terminal, 0);
}

TEST(TerminalDialog, MouseClicksButtonsBoxesAndTheCloseBox) {
    TARVEL_REQUIRE_TMUX();
    TempFolder elsewhere;
    std::string target = (elsewhere.path() / "out").string();
    Fixture fixture("-d " + Quoted(target));
    TmuxSession terminal(fixture.folder, fixture.Run("TERM=xterm-256color LANG=C.UTF-8"));
    std::string screen = terminal.WaitFor("Tarvel Self-Extractor - demo-sfx");

    // A press on About let go elsewhere does nothing; a click on About shows its box, and a
    // click on its OK button answers it.
    int row = RowOf(screen, "About");
    int column = ColumnOf(screen, "About");
    ASSERT_GE(row, 0) << screen;
    terminal.Bytes(Click(column + 1, row, true));
    terminal.Bytes(Click(column + 1, row + 2, false));
    // Read, and given the time a click's box would take to show.
    WaitUntil([&] { return terminal.Unread() == 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(Shows(terminal.Screen(), " OK ")) << "a release off the button clicked it";
    terminal.Bytes(Click(column + 1, row, true));
    terminal.Bytes(Click(column + 1, row, false));
    screen = terminal.WaitFor("OK");
    row = RowOf(screen, " OK ");
    column = ColumnOf(screen, " OK ");
    ASSERT_GE(row, 0) << screen;
    terminal.Bytes(Click(column + 2, row, true));
    terminal.Bytes(Click(column + 2, row, false));
    screen = terminal.WaitForScreen([](const std::string& s) { return !Shows(s, " OK "); });
    EXPECT_FALSE(Shows(screen, " OK ")) << "the box is still up:\n" << screen;

    // A click on the Unzip button runs; the close box of the caption then ends the program.
    row = RowOf(screen, "Unzip  ");
    column = ColumnOf(screen, "Unzip  ");
    terminal.Bytes(Click(column, row, true));
    terminal.Bytes(Click(column, row, false));
    screen = terminal.WaitFor("3 files unzipped successfully", 20);
    terminal.Keys("Enter");
    EXPECT_EQ(ReadText(target + "/hello.txt"), "hello\n");
    screen = terminal.WaitForScreen([](const std::string& s) { return !Shows(s, " OK "); });
    row = RowOf(screen, "Tarvel Self-Extractor - demo-sfx");
    column = ColumnOf(screen, "\xc3\x97"); // the close box: "[×]"
    ASSERT_GT(column, 0) << screen;
    terminal.Bytes(Click(column, row, true));
    terminal.Bytes(Click(column, row, false));
    ExpectTerminalGivenBack(fixture, terminal, 0);
}

TEST(TerminalDialog, ResizeCentresTheDialogAgain) {
    TARVEL_REQUIRE_TMUX();
    Fixture fixture("");
    TmuxSession terminal(fixture.folder, fixture.Run("TERM=xterm-256color LANG=C.UTF-8"));
    std::string screen = terminal.WaitFor("Tarvel Self-Extractor - demo-sfx");
    int before = ColumnOf(screen, "Tarvel Self-Extractor - demo-sfx");
    terminal.Resize(120, 40);
    screen = terminal.WaitForScreen([&](const std::string& s) {
        return ColumnOf(s, "Tarvel Self-Extractor - demo-sfx") == before + 20;
    });
    screen = terminal.Settled(screen, "Tarvel Self-Extractor - demo-sfx");
    EXPECT_EQ(ColumnOf(screen, "Tarvel Self-Extractor - demo-sfx"), before + 20) << screen;
    EXPECT_GE(RowOf(screen, "Tarvel Self-Extractor - demo-sfx"), 10) << screen;
    EXPECT_TRUE(Shows(screen, "Overwrite Files Without Prompting")) << "redrawn whole";
    terminal.Keys("M-c");
    ExpectTerminalGivenBack(fixture, terminal, 1);
}

// Every control of the main dialog lies on its own cells: nothing overlaps, nothing is cut, the
// mnemonic letters are underlined, and without colour the dialog still shows in attributes.
TEST(TerminalDialog, LayoutKeepsEveryControlWholeInColourAndWithout) {
    TARVEL_REQUIRE_TMUX();
    Fixture fixture("-c 'sh setup.sh'");
    for (const char* environment : {"TERM=xterm-256color LANG=C.UTF-8", "TERM=vt100 LANG=C"}) {
        SCOPED_TRACE(environment);
        TmuxSession terminal(fixture.folder, fixture.Run(environment));
        std::string screen = terminal.WaitFor("Tarvel Self-Extractor - demo-sfx");
        // A command of more than ten characters stands on a line of its own under the check box.
        for (const char* text : {"To unzip all files in demo-sfx to the specified",
                                 "directory press the Unzip button.",
                                 "Unzip To Directory:", "Overwrite Files Without Prompting",
                                 "When Done Unzipping Run:", "sh setup.sh", "Unzip", "Run Tarvel",
                                 "Close", "About", "Help"}) {
            EXPECT_TRUE(Shows(screen, text)) << text << " is not whole:\n" << screen;
        }
        // Buttons in one column, each on its own row, in the template's order top to bottom.
        // (The label is found with the blanks that follow it on a button.)
        const char* labels[] = {"Unzip  ", "Run Tarvel ", "Close  ", "About  ", "Help  "};
        int previousRow = -1;
        int centre = ColumnOf(screen, labels[0]) + 2;
        for (const char* label : labels) {
            EXPECT_GT(RowOf(screen, label), previousRow) << label << ":\n" << screen;
            previousRow = RowOf(screen, label);
            int length = static_cast<int>(strcspn(label + 1, " ")) + 1;
            if (strncmp(label, "Run", 3) == 0) length = 10;
            EXPECT_LE(std::abs(ColumnOf(screen, label) + length / 2 - centre), 1)
                << label << "off the buttons' column:\n"
                << screen;
        }
        std::string styled = terminal.StyledScreen();
        EXPECT_TRUE(Shows(styled, "\x1b[4mO\x1b")) << "mnemonic of Overwrite underlined";
        bool colour = std::string(environment).find("vt100") == std::string::npos;
        EXPECT_EQ(Shows(styled, "\x1b[44m") || Shows(styled, ";44m"), colour)
            << "the blue caption only where there is colour";
        EXPECT_TRUE(Shows(ReverseText(styled), "Tarvel Self-Extractor - demo-sfx") || colour)
            << "without colour the caption is in reverse video";
        terminal.Keys("M-c");
        ExpectTerminalGivenBack(fixture, terminal, 1);
    }
}

// A name of 61 characters is shortened in its middle where it does not fit: the caption shows both
// of its ends clear of the close box, and the introduction keeps to its two rows above the label.
TEST(TerminalDialog, ALongFileNameShowsBothItsEndsInTheCaptionAndTheIntroduction) {
    TARVEL_REQUIRE_TMUX();
    Fixture fixture("");
    const std::string name = "demonstration-archive-with-a-long-name-for-the-dialog-201.run";
    ASSERT_EQ(name.size(), 61u);
    std::filesystem::rename(fixture.file, fixture.folder / name);
    TmuxSession terminal(fixture.folder, "cd " + Quoted(fixture.folder.path().string()) +
                                             " && TERM=xterm-256color LANG=C.UTF-8 ./" + name +
                                             "; echo \"ENDED $?\"; sleep 60");
    std::string screen = terminal.WaitFor("Unzip To Directory:");
    std::string caption = LineWith(screen, "Tarvel Self-Extractor - demonstration-");
    size_t dots = caption.find("...");
    size_t tail = caption.find("dialog-201.run");
    size_t box = caption.find("[\xc3\x97]");
    EXPECT_TRUE(dots != std::string::npos && tail != std::string::npos &&
                box != std::string::npos && dots < tail && tail < box)
        << screen;
    int row = RowOf(screen, "To unzip all files in demo");
    ASSERT_EQ(row, RowOf(screen, caption) + 1) << screen;
    std::string intro = LineWith(screen, "To unzip all files in demo");
    EXPECT_TRUE(Shows(intro, "...") && Shows(intro, "-201.run")) << screen;
    EXPECT_EQ(RowOf(screen, "press the Unzip button."), row + 1) << screen;
    terminal.Keys("Escape");
    terminal.WaitFor("ENDED 1");
}

// During a run the caption carries the busy mark and the status line names each file; a click on
// the caption or a key press asks whether to stop, No goes on, and Yes stops the run and ends the
// dialog.
TEST(TerminalDialog, BusyMarkStatusProgressAndAbortDuringARun) {
    TARVEL_REQUIRE_TMUX();
    TempFolder elsewhere;
    std::string target = (elsewhere.path() / "out").string();
    Fixture fixture("-d " + Quoted(target));
    // Many files, so that the run lasts long enough to be watched.
    std::string many = "cd " + Quoted(fixture.folder.path().string()) +
                       " && mkdir many && (cd many && seq 1 3000 | xargs -n 100 touch &&"
                       " for f in $(seq 1 3000); do echo $f > $f; done) &&"
                       " (cd many && zip -q -r ../many.zip .) && " +
                       Quoted(TARVEL_SFX_MAKE) + " -q -d " + Quoted(target) + " demo-sfx many.zip";
    ASSERT_EQ(Shell(many), 0);
    TmuxSession terminal(fixture.folder, fixture.Run("TERM=xterm-256color LANG=C.UTF-8"));
    const std::string caption = "Tarvel Self-Extractor - demo-sfx";
    std::string screen = terminal.WaitFor(caption);
    pid_t program = terminal.ProgramNamed("demo-sfx");
    ASSERT_GT(program, 0);
    // The run is over sooner than a test on a loaded machine can look and click, so the program
    // is held still while input is typed; it comes together when the program goes on, as to a
    // busy program, and what follows the key that starts the run reaches the run's polls.
    auto typeHeld = [&](const std::vector<std::string>& keys,
                        const std::vector<std::string>& bytes) {
        HeldStill held(program);
        int count = 0;
        for (const std::string& key : keys)
            terminal.Keys(key), ++count;
        for (const std::string& hex : bytes)
            terminal.Bytes(hex), count += static_cast<int>(hex.size() / 3);
        terminal.WaitForUnread(count);
    };
    auto written = [&] {
        int count = 0;
        for (const std::string& name : Listing(target))
            count += name[0] != '.';
        return count;
    };
    // A click on the caption asks, at the run's first look at its input.
    int row = RowOf(screen, caption), column = ColumnOf(screen, caption);
    typeHeld({"Enter"}, {Click(column, row, true), Click(column, row, false)});
    terminal.WaitFor("Abort unzip operation?");
    // No lets the run go on; it is held again as soon as it has written two files more (the
    // poll after the first has drawn the dialog without the question).
    int before = written();
    typeHeld({"n"}, {});
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (written() < before + 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        HeldStill held(program);
        ASSERT_GT(written(), before) << "the run did not go on after No";
        ASSERT_LT(written(), 2999) << "the run was over before it could be held";
        screen = terminal.WaitFor("Unzipping ");
        EXPECT_NE(LineWith(screen, caption).find("\xe2\xa7\x97"), std::string::npos)
            << "the busy mark:\n"
            << screen;
        // The caption says how far the run has come.
        EXPECT_NE(LineWith(screen, caption).find("% - " + caption), std::string::npos)
            << "no share done in the caption:\n"
            << screen;
        // A key asks again.
        terminal.Keys("Space");
        terminal.WaitForUnread(1);
    }
    terminal.WaitFor("Abort unzip operation?");
    terminal.Keys("y");
    terminal.WaitFor("ENDED 1", 20);
    EXPECT_EQ(fixture.Text("after"), fixture.Text("before"));
    int unzipped = 0;
    for (int f = 1; f <= 3000; ++f)
        unzipped += !ReadText(target + "/" + std::to_string(f)).empty();
    EXPECT_GT(unzipped, 0);
    EXPECT_LT(unzipped, 3000) << "the run went on after Yes";
}

// The terminal is given back on Ctrl+C while the dialog is up, and to a command that the dialog
// starts after unzipping: the command finds the settings the user had.
TEST(TerminalDialog, TerminalGivenBackOnCtrlCAndToTheCommand) {
    TARVEL_REQUIRE_TMUX();
    {
        Fixture fixture("");
        TmuxSession terminal(fixture.folder,
                             "trap : INT; " + fixture.Run("TERM=xterm-256color LANG=C.UTF-8"));
        terminal.WaitFor("Tarvel Self-Extractor - demo-sfx");
        terminal.Keys("C-c");
        std::string screen = terminal.WaitFor("ENDED 130");
        EXPECT_FALSE(Shows(screen, "Tarvel Self-Extractor")) << screen;
        EXPECT_EQ(fixture.Text("after"), fixture.Text("before"));
    }
    TempFolder elsewhere;
    std::string target = (elsewhere.path() / "out").string();
    Fixture fixture("-d " + Quoted(target) + " -c 'sh setup.sh'");
    TmuxSession terminal(fixture.folder, fixture.Run("TERM=xterm-256color LANG=C.UTF-8"));
    terminal.WaitFor("sh setup.sh");
    terminal.Keys("Enter");
    terminal.WaitFor("3 files unzipped successfully", 20);
    terminal.Keys("Enter");
    std::string screen = terminal.WaitFor("COMMAND RAN");
    terminal.WaitFor("ENDED 0");
    EXPECT_EQ(ReadText(elsewhere.path().string() + "/during"), fixture.Text("before"))
        << "the command ran in the program's terminal settings";
    EXPECT_EQ(fixture.Text("after"), fixture.Text("before"));
}

// An installer run after unzipping owns the terminal until it ends: it asks a question and gets
// every key of the answer, no shell prompt comes back before it is done, Ctrl+C is its own to
// handle, and the shell gets the terminal as the installer left it, with its exit status.
TEST(TerminalDialog, TheCommandAfterUnzippingOwnsTheTerminalUntilItEnds) {
    TARVEL_REQUIRE_TMUX();
    TempFolder elsewhere;
    std::string target = (elsewhere.path() / "out").string();
    Fixture fixture("-d " + Quoted(target) + " -c 'sh install.sh'",
                    "trap 'echo STOPPED; stty -g > ../left; exit 4' INT\n"
                    "printf 'Install now? '\n"
                    "read answer\n"
                    "echo \"answer=$answer\" > ../answer.txt\n"
                    "stty -echo\n"
                    "printf 'Press Ctrl+C to finish: '\n"
                    "while :; do sleep 1; done\n");
    TmuxSession terminal(fixture.folder, fixture.Run("TERM=xterm-256color LANG=C.UTF-8"));
    terminal.WaitFor("sh install.sh");
    terminal.Keys("Enter");
    terminal.WaitFor("4 files unzipped successfully", 20);
    terminal.Keys("Enter");
    std::string screen = terminal.WaitFor("Install now?");
    EXPECT_FALSE(Shows(screen, "ENDED")) << screen;
    EXPECT_FALSE(Shows(screen, "Tarvel Self-Extractor")) << "the dialog is gone:\n" << screen;
    terminal.Keys("yes", true);
    terminal.Keys("Enter");
    screen = terminal.WaitFor("Press Ctrl+C to finish:");
    EXPECT_EQ(ReadText(elsewhere.path().string() + "/answer.txt"), "answer=yes\n");
    EXPECT_FALSE(Shows(screen, "ENDED")) << "the program ended before its command:\n" << screen;
    terminal.Keys("C-c");
    terminal.WaitFor("STOPPED");
    terminal.WaitFor("ENDED 4");
    EXPECT_EQ(fixture.Text("after"), ReadText(elsewhere.path().string() + "/left"))
        << "the terminal as the installer left it";
    EXPECT_NE(fixture.Text("after"), fixture.Text("before")) << "the installer turned echo off";
}

// The 3D look, which the builder asks for, is on from the start-up message to the dialog's end,
// and never on for the box of a failed start-up. In a terminal with colour it shows in the buttons'
// half-block edges ("▐   OK   ▌"); the plain look has brackets.
TEST(TerminalDialog, TheThreeDLookFromTheStartUpMessageAndNeverAfterAFailedStart) {
    TARVEL_REQUIRE_TMUX();
    const std::string threeD = "\xe2\x96\x90   OK   \xe2\x96\x8c", plain = "[[   OK   ]]";
    const std::string caption = "Tarvel Self-Extractor - demo-sfx";
    struct Case {
        const char* label;
        const char* options;
        bool cutEndRecord; // start-up fails: "ZIP is damaged or has been changed ..."
        const char* box;   // a text of the box
        bool look3d;
    } cases[] = {
        {"asked for: the start-up message has it", "-3 -m Welcome", false, "Welcome", true},
        {"turned off", "--plain -m Welcome", false, "Welcome", false},
        {"asked for, and start-up fails", "-3 -m Welcome", true, "ZIP is damaged", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fixture fixture(c.options);
        if (c.cutEndRecord) {
            std::vector<uint8_t> bytes = ReadBytes(fixture.file);
            bytes.resize(bytes.size() - 22);
            WriteFile(fixture.file, bytes);
        }
        TmuxSession terminal(fixture.folder, fixture.Run("TERM=xterm-256color LANG=C.UTF-8"));
        std::string screen = terminal.WaitFor(c.box);
        EXPECT_TRUE(Shows(screen, c.look3d ? threeD : plain)) << screen;
        EXPECT_FALSE(Shows(screen, c.look3d ? plain : threeD)) << screen;
        terminal.Keys("Enter");
        if (c.cutEndRecord) {
            screen = terminal.WaitFor("ENDED 2");
            EXPECT_FALSE(Shows(screen, caption)) << "no dialog after a failed start";
            continue;
        }
        terminal.WaitFor(caption);
        screen = terminal.WaitFor("Help"); // drawn after the buttons above it
        EXPECT_EQ(Shows(screen, "\xe2\x96\x90   Unzip   \xe2\x96\x8c"), c.look3d) << screen;
        terminal.Keys("M-c");
        ExpectTerminalGivenBack(fixture, terminal, 1);
    }
}

} // namespace
