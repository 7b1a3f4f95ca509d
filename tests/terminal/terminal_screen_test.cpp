// The cell grid sends the terminal only what changed, keeps wide characters whole, and leaves
// colour out where the terminal has none.
#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/frontend/terminal_screen.h"

using namespace win::terminal;

namespace {

// Runs present with standard output sent into a pipe; returns what it wrote.
template <typename F> std::string Capture(F present) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    int saved = dup(STDOUT_FILENO);
    dup2(pipeEnds[1], STDOUT_FILENO);
    present();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    close(pipeEnds[0]);
    return out;
}

constexpr Attribute kFace = {kBlack, kGrey, 0};
constexpr Attribute kCaption = {kBrightWhite, kBlue, kBold};

TEST(TerminalScreen, PresentSendsOnlyTheChangedCells) {
    Screen screen;
    screen.Resize(20, 4);
    screen.Fill(0, 0, 20, 4, ' ', kFace);
    std::string first = Capture([&] { screen.Present(); });
    EXPECT_NE(first.find("\x1b[1;1H"), std::string::npos) << "the first frame draws everything";

    EXPECT_EQ(Capture([&] { screen.Present(); }), "\x1b[?25l") << "nothing changed";

    screen.Text(5, 2, "ab", kCaption, 20);
    screen.Put(9, 2, 'c', kCaption);
    std::string changed = Capture([&] { screen.Present(); });
    EXPECT_EQ(changed, "\x1b[?25l\x1b[3;6H\x1b[0;1;97;44mab\x1b[3;10Hc")
        << "one move per run of cells, the attribute set once";

    screen.Invalidate();
    std::string redraw = Capture([&] { screen.Present(); });
    EXPECT_EQ(std::count(redraw.begin(), redraw.end(), ' '), 80 - 3) << "a redraw draws all";
    EXPECT_NE(redraw.find("ab"), std::string::npos);
}

TEST(TerminalScreen, AnOverlayShowsForOneFrameAndLeavesTheGridAlone) {
    Screen screen;
    screen.Resize(6, 1);
    screen.Text(0, 0, "abcdef", kFace, 6);
    Capture([&] { screen.Present(); });
    Overlay mark = {2, 0, {{'X', kCaption}, {kNoCell, {}}, {'Y', kCaption}, {kNoCell, {}}}};
    EXPECT_EQ(Capture([&] { screen.Present(mark); }),
              "\x1b[?25l\x1b[1;3H\x1b[0;1;97;44mX\x1b[1;5HY")
        << "only the overlay's cells, the others show through";
    EXPECT_EQ(screen.At(2, 0)->character, static_cast<uint32_t>('c')) << "the grid is unchanged";
    EXPECT_EQ(Capture([&] { screen.Present(); }), "\x1b[?25l\x1b[1;3H\x1b[0;30;47mc\x1b[1;5He")
        << "without the overlay the cells beneath come back";
}

TEST(TerminalScreen, MonochromeSendsOnlyFlags) {
    Screen screen;
    screen.SetColour(false);
    screen.Resize(3, 1);
    screen.Fill(0, 0, 3, 1, 'x', {kBrightWhite, kBlue, kReverse | kUnderline});
    std::string out = Capture([&] { screen.Present(); });
    EXPECT_NE(out.find("\x1b[0;4;7mxxx"), std::string::npos) << out;
    EXPECT_EQ(out.find(";44"), std::string::npos) << "no colour codes";
}

TEST(TerminalScreen, WideCharactersStayWhole) {
    Screen screen;
    screen.Resize(6, 1);
    // "漢" takes two cells; at the limit it is left out rather than cut.
    EXPECT_EQ(screen.Text(0, 0,
                          "a\xe6\xbc\xa2"
                          "b",
                          kFace, 6),
              4);
    EXPECT_EQ(screen.At(1, 0)->character, 0x6F22u);
    EXPECT_EQ(screen.At(2, 0)->character, kWideTail);
    EXPECT_EQ(screen.Text(3, 0, "\xe6\xbc\xa2", kFace, 4), 3);
    // Overwriting the tail blanks the head, so no half character is ever sent.
    screen.Put(2, 0, 'z', kFace);
    EXPECT_EQ(screen.At(1, 0)->character, static_cast<uint32_t>(' '));
    // Invalid UTF-8 is shown as the replacement character, control bytes as blanks.
    screen.Text(0, 0, "\xff\x01", kFace, 6);
    EXPECT_EQ(screen.At(0, 0)->character, 0xFFFDu);
    EXPECT_EQ(screen.At(1, 0)->character, static_cast<uint32_t>(' '));
}

TEST(TerminalScreen, TraitsFromTheEnvironment) {
    const struct {
        const char* term;
        const char* noColor;
        const char* locale;
        bool colour;
        bool unicode;
    } cases[] = {
        {"xterm-256color", nullptr, "en_US.UTF-8", true, true},
        {"screen", nullptr, "C.utf8", true, true},
        {"linux", nullptr, "C", true, false},
        {"dumb", nullptr, "en_US.UTF-8", false, true},
        {nullptr, nullptr, nullptr, false, false},
        {"vt100", nullptr, "C", false, false},
        {"xterm-mono", nullptr, "C", false, false},
        {"xterm-256color", "1", "C", false, false},
        {"xterm-256color", "", "C", true, false}, // an empty NO_COLOR does not count
    };
    for (const auto& c : cases) {
        TerminalTraits traits = DetectTraits(c.term, c.noColor, c.locale);
        EXPECT_EQ(traits.colour, c.colour) << (c.term ? c.term : "(none)");
        EXPECT_EQ(traits.unicode, c.unicode) << (c.term ? c.term : "(none)");
    }
}

} // namespace
