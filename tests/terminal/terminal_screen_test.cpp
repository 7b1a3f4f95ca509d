// The cell grid sends the terminal only what changed, keeps wide characters whole, leaves colour
// out where the terminal has none, and shows every text so that nothing in it controls the
// terminal.
#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/frontend/terminal_screen.h"
#include "platform/posix/frontend/terminal_text.h"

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
}

// Nothing in a text reaches the terminal as a control: every control and format character is
// shown as U+FFFD, and widths are counted as terminals count them.
TEST(TerminalText, ControlsAndFormatCharactersAreShownAsAReplacement) {
    const struct {
        const char* label;
        uint32_t c;
        uint32_t shown; // with UTF-8
        int cells;
    } cases[] = {
        {"a letter", 'a', 'a', 1},
        {"ESC", 0x1B, 0xFFFD, 1},
        {"TAB", 0x09, 0xFFFD, 1},
        {"DEL", 0x7F, 0xFFFD, 1},
        {"C1 CSI", 0x9B, 0xFFFD, 1},
        {"C1 OSC", 0x9D, 0xFFFD, 1},
        {"C1 ST", 0x9C, 0xFFFD, 1},
        {"right-to-left override", 0x202E, 0xFFFD, 1},
        {"left-to-right isolate", 0x2066, 0xFFFD, 1},
        {"right-to-left mark", 0x200F, 0xFFFD, 1},
        {"zero-width space", 0x200B, 0xFFFD, 1},
        {"zero-width joiner", 0x200D, 0xFFFD, 1},
        {"byte-order mark", 0xFEFF, 0xFFFD, 1},
        {"soft hyphen", 0xAD, 0xFFFD, 1},
        {"line separator", 0x2028, 0xFFFD, 1},
        {"a surrogate", 0xD800, 0xFFFD, 1},
        {"a language tag", 0xE0041, 0xFFFD, 1},
        {"past Unicode", 0x110000, 0xFFFD, 1},
        {"a combining acute", 0x301, 0x301, 0},
        {"a Hebrew point", 0x5B4, 0x5B4, 0},
        {"a variation selector", 0xFE0F, 0xFE0F, 0},
        {"an accented letter", 0xE9, 0xE9, 1},
        {"Greek", 0x3A9, 0x3A9, 1},
        {"a CJK ideograph", 0x6F22, 0x6F22, 2},
        {"Hangul", 0xD55C, 0xD55C, 2},
        {"a fullwidth letter", 0xFF21, 0xFF21, 2},
        {"an emoji", 0x1F600, 0x1F600, 2},
        {"a CJK ideograph beyond the BMP", 0x20000, 0x20000, 2},
        {"a box-drawing line", 0x2500, 0x2500, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownCharacter(c.c, true), c.shown) << c.label;
        EXPECT_EQ(CellWidth(ShownCharacter(c.c, true)), c.cells) << c.label;
        // Without UTF-8 only ASCII is sent, one cell a character.
        uint32_t ascii = ShownCharacter(c.c, false);
        EXPECT_EQ(ascii, c.c == 'a' ? 'a' : '?') << c.label;
        EXPECT_EQ(CellWidth(ascii), 1) << c.label;
    }
}

TEST(TerminalText, TextOnTheGridAsShown) {
    Screen screen;
    screen.Resize(12, 1);
    // A control, an OSC sequence in C1 form, an override, invalid UTF-8, then "e" with two marks.
    int end = screen.Text(0, 0,
                          "\x1b]\xc2\x9d"
                          "0;x\xe2\x80\xae\xff"
                          "e\xcc\x81\xcc\xa3\xcc\x88",
                          kFace, 12);
    std::string shown;
    for (int column = 0; column < end; ++column) {
        uint32_t c = screen.At(column, 0)->character;
        shown += c == 0xFFFD ? std::string("?") : std::string(1, static_cast<char>(c));
    }
    EXPECT_EQ(shown, "?]?0;x??e") << "one cell each, every control replaced";
    const Cell* e = screen.At(end - 1, 0);
    EXPECT_EQ(e->marks[0], 0x301u);
    EXPECT_EQ(e->marks[1], 0x323u) << "the third mark is dropped";
    // A mark at the start of a text has nothing to join and is left out.
    EXPECT_EQ(screen.Text(0, 0, "\xcc\x81x", kFace, 12), 1);
    EXPECT_EQ(screen.At(0, 0)->marks[0], 0u);
}

TEST(TerminalText, WithoutUtf8OnlyAsciiIsSent) {
    Screen screen;
    screen.SetUnicode(false);
    screen.Resize(8, 1);
    screen.Text(0, 0, "\xc3\xa9\xe6\xbc\xa2\xc2\x9d!e\xcc\x81", kFace, 8);
    std::string out = Capture([&] { screen.Present(); });
    for (unsigned char byte : out)
        EXPECT_LT(byte, 0x80) << "a byte beyond ASCII was sent";
    EXPECT_NE(out.find("??"
                       "?!e?"),
              std::string::npos)
        << out;
}

TEST(TerminalText, MarksAreSentWithTheirCharacter) {
    Screen screen;
    screen.Resize(4, 1);
    screen.Text(0, 0, "e\xcc\x81x", kFace, 4);
    std::string out = Capture([&] { screen.Present(); });
    EXPECT_NE(out.find("e\xcc\x81"), std::string::npos) << out;
    // The cell after a character beyond ASCII is placed anew, whatever width the terminal gave it.
    EXPECT_NE(out.find("e\xcc\x81\x1b[1;2Hx"), std::string::npos) << out;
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
        {"xterm", nullptr, "de_DE.Utf-8@euro", true, true},
        {"xterm", nullptr, "en_US.ISO-8859-1", true, false},
        {"xterm", nullptr, "utf", true, false},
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
