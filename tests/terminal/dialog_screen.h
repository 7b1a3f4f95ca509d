// A real self-extracting file in a tmux pane, and the screen read back as a person reads it:
// where a text stands, what is in reverse video, a click on a cell.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tmux_session.h"

namespace tarvel_test {

// What the terminal shows in reverse video (the focus, the selection), line by line, read from a
// styled capture: the text of every run of cells drawn with attribute 7 until a reset or 27.
inline std::string ReverseText(const std::string& styled) {
    std::string out;
    bool reverse = false;
    for (size_t i = 0; i < styled.size(); ++i) {
        if (styled[i] == '\x1b' && i + 1 < styled.size() && styled[i + 1] == '[') {
            size_t end = styled.find_first_of("ABCDHJKmsu", i + 2);
            if (end == std::string::npos) break;
            if (styled[end] == 'm') {
                std::string codes = styled.substr(i + 2, end - i - 2);
                if (codes.empty()) codes = "0";
                size_t start = 0;
                while (start <= codes.size()) {
                    size_t semicolon = codes.find(';', start);
                    if (semicolon == std::string::npos) semicolon = codes.size();
                    std::string code = codes.substr(start, semicolon - start);
                    if (code == "0" || code.empty() || code == "27") reverse = false;
                    if (code == "7") reverse = true;
                    start = semicolon + 1;
                }
            }
            i = end;
            continue;
        }
        if (styled[i] == '\n') {
            if (!out.empty() && out.back() != '\n') out += '\n';
            continue;
        }
        if (reverse) out += styled[i];
    }
    return out;
}

inline bool Shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

// The line of the screen that holds text, or "".
inline std::string LineWith(const std::string& screen, const std::string& text) {
    size_t at = screen.find(text);
    if (at == std::string::npos) return "";
    size_t start = screen.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    return screen.substr(start, screen.find('\n', at) - start);
}

// Column (in characters, not bytes) at which text begins on its line; -1 when absent.
inline int ColumnOf(const std::string& screen, const std::string& text) {
    std::string line = LineWith(screen, text);
    size_t at = line.find(text);
    if (at == std::string::npos) return -1;
    int column = 0;
    for (size_t i = 0; i < at; ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    }
    return column;
}

inline int RowOf(const std::string& screen, const std::string& text) {
    size_t at = screen.find(text);
    if (at == std::string::npos) return -1;
    int row = 0;
    for (size_t i = 0; i < at; ++i)
        row += screen[i] == '\n';
    return row;
}

// An SGR mouse report for a press or release of the left button on a 0-based cell, as hex bytes
// for tmux.
inline std::string Click(int column, int row, bool press) {
    std::string report = "\x1b[<0;" + std::to_string(column + 1) + ";" + std::to_string(row + 1) +
                         (press ? "M" : "m");
    std::string hex;
    char byte[4];
    for (unsigned char c : report) {
        snprintf(byte, sizeof byte, "%02x ", c);
        hex += byte;
    }
    return hex;
}

// A folder with a small tree zipped by zip and built into a self-extracting file "demo-sfx" with
// the given builder options; the tree's files are under "source/".
struct Fixture {
    TempFolder folder;
    std::string file = folder / "demo-sfx";

    // installer: the text of source/install.sh, when not empty.
    explicit Fixture(const std::string& options, const std::string& installer = "") {
        if (!installer.empty()) PutFile(folder / "source/install.sh", installer);
        std::string make = "cd " + Quoted(folder.path().string()) +
                           " && mkdir -p source/docs && printf 'hello\\n' > source/hello.txt"
                           " && seq 1 30000 > source/docs/numbers.txt"
                           " && printf 'echo COMMAND RAN; stty -g > ../during\\n' > source/setup.sh"
                           " && (cd source && zip -q -r ../demo.zip .) && " +
                           Quoted(TARVEL_SFX_MAKE) + " -q " + options + " demo-sfx demo.zip";
        EXPECT_EQ(Shell(make), 0) << make;
    }
    // The pane's command: records the terminal's settings, runs the file, records them again.
    std::string Run(const std::string& environment = "") const {
        return "cd " + Quoted(folder.path().string()) + " && stty -g > before; " + environment +
               " ./demo-sfx; status=$?; stty -g > after; echo \"ENDED $status\"; sleep 60";
    }
    std::string Text(const std::string& name) const { return ReadText(folder / name); }
};

// Waits for the program to end with exitCode (0: it unzipped, 1: closed without a run).
inline void ExpectTerminalGivenBack(Fixture& fixture, TmuxSession& terminal, int exitCode) {
    std::string screen = terminal.WaitFor("ENDED " + std::to_string(exitCode));
    EXPECT_FALSE(Shows(screen, "Tarvel Self-Extractor")) << "the dialog is still on the screen:\n"
                                                         << screen;
    EXPECT_EQ(fixture.Text("after"), fixture.Text("before")) << "the terminal's settings changed";
}

} // namespace tarvel_test
