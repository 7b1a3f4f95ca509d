// The terminal front end at its edges, in a tmux pane: a terminal too small for the dialog, one
// that cannot place the cursor, and a folder field whose text is longer than the field.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "dialog_screen.h"
#include "platform/posix/frontend/terminal_terminfo.h"

using namespace tarvel_test;

namespace {

constexpr char kCaption[] = "Tarvel Self-Extractor - demo-sfx";

// A terminal smaller than the dialog says in one line how large it must be and takes no keys;
// once it has grown, the dialog is there and works.
TEST(TerminalEdges, TooSmallATerminalSaysHowLargeItMustBe) {
    TARVEL_REQUIRE_TMUX();
    TempFolder elsewhere;
    std::string target = (elsewhere.path() / "out").string();
    Fixture fixture("-d " + Quoted(target));
    TmuxSession terminal(fixture.folder, fixture.Run("TERM=xterm-256color LANG=C.UTF-8"), 60, 12);
    std::string screen = terminal.WaitFor("The dialog needs a 71 x 15 terminal;");
    EXPECT_TRUE(Shows(screen, "this one is 60 x 12.")) << screen;
    EXPECT_FALSE(Shows(screen, "Unzip")) << "no part of the dialog:\n" << screen;
    // Keys typed while nothing can be seen do nothing. The key is read before the terminal grows,
    // which a key still unread then would outrun.
    {
        HeldStill held(terminal.ProgramNamed("demo-sfx"));
        terminal.Keys("Enter");
        terminal.WaitForUnread(1);
    }
    EXPECT_TRUE(WaitUntil([&] { return terminal.Unread() == 0; })) << "the key was never read";
    // One row short is still too small; the notice then names the new size.
    terminal.Resize(71, 14);
    terminal.WaitFor("this one is 71 x 14.");
    terminal.Resize(71, 15);
    terminal.WaitFor(kCaption);
    screen = terminal.WaitFor("Help"); // drawn after the caption and the controls above it
    for (const char* text : {"Overwrite Files Without Prompting", "Unzip", "Help"})
        EXPECT_TRUE(Shows(screen, text)) << text << ":\n" << screen;
    EXPECT_FALSE(Shows(screen, "terminal; this one is")) << screen;
    EXPECT_FALSE(Exists(target)) << "the Enter pressed while too small unzipped";
    terminal.Keys("Enter");
    terminal.WaitFor("3 files unzipped successfully", 20);
    terminal.Keys("Enter");
    terminal.Keys("Escape");
    ExpectTerminalGivenBack(fixture, terminal, 0);
}

// A terminal that cannot address the cursor counts as no terminal: one line on standard error, the
// exit status 2, and the terminal left alone. Terminals are told apart by their terminfo entries.
TEST(TerminalEdges, ATerminalThatCannotPlaceTheCursorIsNoTerminal) {
    TARVEL_REQUIRE_TMUX();
    if (Shell("command -v tic >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tic (ncurses-bin) is not installed: no terminfo entries can be made";
    Fixture fixture("");
    std::string entries = fixture.folder / "terminfo";
    PutFile(fixture.folder / "entries.src",
            "tarvel-printer|a printing terminal,\n\tam, hc, cols#80, bel=^G, cr=\\r, cud1=\\n,\n"
            "tarvel-screen|a screen that places the cursor,\n\tam, cols#80, lines#24, bel=^G,"
            " cr=\\r, clear=\\E[H\\E[2J, cup=\\E[%i%p1%d;%p2%dH,\n");
    ASSERT_EQ(Shell("tic -o " + Quoted(entries) + " " + Quoted(fixture.folder / "entries.src")), 0);
    struct Case {
        const char* term;
        bool shown;
    } cases[] = {
        {"dumb", false},
        {"tarvel-printer", false},
        {"tarvel-screen", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        TmuxSession terminal(fixture.folder, fixture.Run("TERMINFO=" + Quoted(entries) +
                                                         " TERM=" + c.term + " LANG=C.UTF-8"));
        if (c.shown) {
            terminal.WaitFor(kCaption);
            terminal.Keys("Escape");
            ExpectTerminalGivenBack(fixture, terminal, 1);
            continue;
        }
        std::string screen = terminal.WaitFor("ENDED 2");
        EXPECT_TRUE(Shows(screen, "no display or terminal")) << screen;
        EXPECT_FALSE(Shows(screen, "Tarvel Self-Extractor")) << screen;
        EXPECT_EQ(fixture.Text("after"), fixture.Text("before"));
        EXPECT_EQ(terminal.Display("#{alternate_on} #{mouse_any_flag}"), "0 0\n");
    }
}

// The entry is looked for where ncurses looks: $TERMINFO, ~/.terminfo, each folder of
// $TERMINFO_DIRS in turn (an empty one standing for the system's), then the system's. The same
// name is a printing terminal in one folder and a screen in the other, so the one found shows.
TEST(TerminalEdges, TerminfoEntriesAreFoundWhereNcursesLooks) {
    if (Shell("command -v tic >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tic (ncurses-bin) is not installed: no terminfo entries can be made";
    TempFolder folder;
    std::string printer = folder / "printer", screen = folder / "screen";
    PutFile(folder / "printer.src", "tarvel-either|printing,\n\tam, hc, cols#80, cr=\\r,\n");
    PutFile(folder / "screen.src",
            "tarvel-either|a screen,\n\tam, cols#80, lines#24, cup=\\E[%i%p1%d;%p2%dH,\n");
    ASSERT_EQ(Shell("tic -o " + Quoted(printer) + " " + Quoted(folder / "printer.src")), 0);
    ASSERT_EQ(Shell("tic -o " + Quoted(screen) + " " + Quoted(folder / "screen.src")), 0);
    struct Case {
        const char* terminfo;
        std::string dirs;
        bool addressable;
    } cases[] = {
        {nullptr, printer, false},
        {nullptr, screen + ":" + printer, true},
        {nullptr, printer + ":" + screen, false},
        {nullptr, ":" + printer, false}, // the system's first, which have no such entry
        {nullptr, folder / "nowhere" + ":" + printer, false},
        {screen.c_str(), printer, true}, // $TERMINFO comes first
    };
    setenv("HOME", folder.path().c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirs);
        if (c.terminfo != nullptr)
            setenv("TERMINFO", c.terminfo, 1);
        else
            unsetenv("TERMINFO");
        setenv("TERMINFO_DIRS", c.dirs.c_str(), 1);
        EXPECT_EQ(win::terminal::CanAddressCursor("tarvel-either"), c.addressable);
    }
    unsetenv("TERMINFO");
    unsetenv("TERMINFO_DIRS");
}

// The folder field keeps its frame and its text whatever its text's length: typed past its width,
// with the caret at the start (Home) or the end (End), and after Alt+D selects it all.
TEST(TerminalEdges, FolderFieldScrollsInsideItsFrame) {
    TARVEL_REQUIRE_TMUX();
    // The flat look, whose field is framed by brackets.
    Fixture fixture("--plain -d /f");
    TmuxSession terminal(fixture.folder, fixture.Run("TERM=xterm-256color LANG=C.UTF-8"));
    // The field's row, whole: the frame may be drawn a piece at a time.
    std::string screen = terminal.WaitFor("]  [    Close");
    int row = RowOf(screen, "[/f ");
    int left = ColumnOf(screen, "[/f ");
    std::string line = LineWith(screen, "[/f ");
    int right = ColumnOf(screen, "]  [    Close");
    ASSERT_GT(right, left + 10) << screen;
    int inside = right - left - 1; // cells between the brackets

    std::string head = "/aaaaaaaaa/bbbbbbbbb/ccccccccc/";
    std::string tail = "ddddddddd/eeeeeeeee/END";
    std::string folder = head + tail; // longer than the field
    ASSERT_GT(static_cast<int>(folder.size()), inside);
    terminal.Keys(Quoted(folder), true);

    // The frame, and the run of the text that the field shows, from the given first character.
    auto expectShown = [&](const std::string& label, const std::string& text, size_t first,
                           int caretColumn) {
        std::string shown = text.substr(first, inside);
        if (shown.size() < static_cast<size_t>(inside))
            shown += std::string(inside - shown.size(), ' ');
        WaitUntil([&] {
            screen = terminal.Screen();
            line = LineWith(screen, "Close");
            return line.find("[" + shown + "]") != std::string::npos;
        });
        EXPECT_EQ(ColumnOf(screen, "[" + shown + "]"), left) << label << ":\n" << screen;
        TmuxSession::Cursor caret = terminal.CursorPlace();
        EXPECT_EQ(caret.row, row) << label;
        EXPECT_EQ(caret.column, caretColumn) << label << ": the caret, inside the frame";
    };
    // Typed past the width, the field shows the text's end with the caret after it, still inside.
    size_t endFirst = folder.size() - (inside - 1);
    expectShown("typed past the width", folder, endFirst, right - 1);
    terminal.Keys("Home");
    expectShown("Home", folder, 0, left + 1);
    terminal.Keys("End");
    expectShown("End", folder, endFirst, right - 1);
    // Alt+D goes to the field from elsewhere and selects all of it; the frame stays.
    terminal.Keys("Tab");
    terminal.Keys("M-d");
    expectShown("Alt+D", folder, endFirst, right - 1);
    // Typing replaces the selection, and the field shows what it now holds.
    terminal.Keys("x", true);
    expectShown("typed over the selection", "x", 0, left + 2);
    terminal.Keys("Escape");
    ExpectTerminalGivenBack(fixture, terminal, 1);
}

} // namespace
