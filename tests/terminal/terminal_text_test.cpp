// Nothing from the archive or the builder controls the terminal: a start-up message that would
// set the window's title and a file name full of controls, bidirectional overrides and C1 codes
// are shown with visible replacements, wide characters and combining marks keep the boxes'
// frames straight, and where the locale is not UTF-8 only ASCII reaches the terminal.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_screen.h"

using namespace tarvel_test;

namespace {

// The columns (in cells) of the frames' upright lines, '│' or '|', on the screen's row.
std::vector<int> FrameColumns(const std::string& screen, int row) {
    size_t start = 0;
    for (int i = 0; i < row && start != std::string::npos; ++i)
        start = screen.find('\n', start) + 1;
    std::string line = screen.substr(start, screen.find('\n', start) - start);
    std::vector<int> frames;
    int column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        if (line.compare(i, 3, "\xe2\x94\x82") == 0 || line[i] == '|') frames.push_back(column);
        // Wide characters take two cells (those of this test: the CJK ideographs).
        column += line.compare(i, 3, "\xe6\xbc\xa2") == 0 || line.compare(i, 3, "\xe5\xad\x97") == 0
                      ? 2
                      : 1;
        // A combining mark takes none.
        if (line.compare(i, 2, "\xcc\x81") == 0) column -= 1;
    }
    return frames;
}

TEST(TerminalText, NothingFromTheArchiveOrTheBuilderControlsTheTerminal) {
    TARVEL_REQUIRE_TMUX();
    // A right-to-left override, an SGR sequence, a C1 CSI; then wide characters and a combining
    // mark. The program writes the name's controls as '_' (the override is no control), so that
    // is the name of the file it asks about.
    const std::string hostile = "\xe2\x80\xae"
                                "evil\x1b[31mred\xc2\x9b"
                                "2J.txt";
    const std::string written = "\xe2\x80\xae"
                                "evil_[31mred_2J.txt";
    const std::string wide = "\xe6\xbc\xa2\xe5\xad\x97"
                             "e\xcc\x81.txt";
    // OSC 2 sets a terminal's title, once with ESC and once in its C1 form.
    const std::string message = "Notice\x1b]2;HACKED\x07 and \xc2\x9d"
                                "2;HACKED\xc2\x9c end";
    TempFolder folder;
    PutFile(folder / ("source/" + hostile), "one\n");
    PutFile(folder / ("source/" + wide), "two\n");
    PutFile(folder / ("out/" + written), "old\n");
    PutFile(folder / ("out/" + wide), "old\n");
    PutFile(folder / "message.txt", message);
    std::string make = "cd " + Quoted(folder.path().string()) +
                       " && (cd source && zip -q -r ../in.zip .) && " + Quoted(TARVEL_SFX_MAKE) +
                       " -q -d out -M message.txt demo-sfx in.zip";
    ASSERT_EQ(Shell(make), 0) << make;

    struct Case {
        const char* locale;
        const char* replacement; // what stands for a control
        std::string shownName;   // how the hostile name reads on the screen
    } cases[] = {
        {"LANG=C.UTF-8", "\xef\xbf\xbd",
         "\xef\xbf\xbd"
         "evil_[31mred_2J.txt"},
        {"LANG=C", "?", "?evil_[31mred_2J.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        bool unicode = std::string(c.locale).find("UTF-8") != std::string::npos;
        TmuxSession terminal(folder, "cd " + Quoted(folder.path().string()) + " && " +
                                         "TERM=xterm-256color " + c.locale +
                                         " ./demo-sfx; echo \"ENDED $?\"; sleep 60");
        std::string title = terminal.Display("#{pane_title}");
        std::string screen = terminal.WaitFor("Notice");
        EXPECT_TRUE(Shows(screen, std::string("Notice") + c.replacement + "]2;HACKED" +
                                      c.replacement + " and " + c.replacement + "2;HACKED" +
                                      c.replacement + " end"))
            << screen;
        EXPECT_EQ(terminal.Display("#{pane_title}"), title) << "the message set the title";
        terminal.Keys("Enter");
        terminal.WaitFor("Tarvel Self-Extractor - demo-sfx");
        // Asked about each file that exists: the name as shown, inside a straight frame.
        terminal.Keys("M-o");
        terminal.Keys("M-u");
        for (int question = 0; question < 2; ++question) {
            screen = terminal.WaitFor("already exists");
            int row = RowOf(screen, "File out/");
            bool isHostile = Shows(LineWith(screen, "File out/"), "evil");
            std::string name = isHostile ? c.shownName : unicode ? wide : "??e?.txt";
            EXPECT_TRUE(Shows(LineWith(screen, "File out/"), "File out/" + name)) << screen;
            EXPECT_EQ(FrameColumns(screen, row).size(), 4u) << screen;
            EXPECT_EQ(FrameColumns(screen, row), FrameColumns(screen, row + 1))
                << "the frames beside the name:\n"
                << screen;
            std::string styled = terminal.StyledScreen();
            EXPECT_FALSE(Shows(styled, "\x1b[31m") || Shows(styled, ";31m") ||
                         Shows(styled, ";31;"))
                << "the name's colour sequence reached the terminal";
            if (!unicode) {
                for (unsigned char byte : screen)
                    ASSERT_LT(byte, 0x80) << "beyond ASCII in a locale without UTF-8:\n" << screen;
            }
            terminal.Keys("y");
            WaitUntil([&] { return terminal.Screen() != screen; });
        }
        terminal.WaitFor("2 files unzipped successfully");
        EXPECT_EQ(terminal.Display("#{pane_title}"), title);
        terminal.Keys("Enter");
        terminal.Keys("Escape");
        terminal.WaitFor("ENDED 0");
        EXPECT_EQ(ReadText(folder / ("out/" + written)), "one\n");
    }
}

} // namespace
