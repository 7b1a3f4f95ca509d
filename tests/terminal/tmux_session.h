// A terminal for tests: a private tmux server with one pane of a given size, into which keys are
// sent and whose screen is read back as a person would see it.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/waiting.h"

namespace tarvel_test {

inline bool HaveTmux() {
    return Shell("command -v tmux >/dev/null 2>&1") == 0;
}

#define TARVEL_REQUIRE_TMUX()                                                                      \
    do {                                                                                           \
        if (!tarvel_test::HaveTmux())                                                              \
            GTEST_SKIP() << "tmux is not installed (tools/install-deps installs it): the "         \
                            "terminal front end cannot be driven without a terminal";              \
    } while (0)

class TmuxSession {
  public:
    // Starts command through /bin/sh in a pane of columns x rows, in folder.
    TmuxSession(const TempFolder& folder, const std::string& command, int columns = 80,
                int rows = 24)
        : socket_(folder / ("tmux-" + std::to_string(++sessions_) + ".socket")) {
        std::string start = "cd " + Quoted(folder.path().string()) + " && " + Tmux() +
                            " -f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
                            std::to_string(rows) + " " + Quoted(command);
        EXPECT_EQ(Shell(start), 0) << start;
        Shell(Tmux() + " set-option -g remain-on-exit on >/dev/null 2>&1");
    }
    ~TmuxSession() { Shell(Tmux() + " kill-server >/dev/null 2>&1"); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux key names ("Tab", "BTab", "Enter", "M-c", "C-c") or, with literal, text as typed.
    void Keys(const std::string& keys, bool literal = false) {
        Shell(Tmux() + " send-keys -t 0 " + (literal ? "-l " : "") + keys);
    }
    // Text pasted as a terminal pastes it: marked as a paste where the program asked for that.
    void Paste(const std::string& text) {
        Shell(Tmux() + " set-buffer -- " + Quoted(text) + " && " + Tmux() +
              " paste-buffer -p -t 0");
    }
    // Raw bytes, as a terminal would send them (mouse reports).
    void Bytes(const std::string& hex) { Shell(Tmux() + " send-keys -t 0 -H " + hex); }
    void Resize(int columns, int rows) {
        Shell(Tmux() + " resize-window -t 0 -x " + std::to_string(columns) + " -y " +
              std::to_string(rows));
    }

    std::string Screen() {
        std::string file = socket_ + ".capture";
        Shell(Tmux() + " capture-pane -p -t 0 > " + Quoted(file));
        return ReadText(file);
    }
    // The screen with its attributes as escape sequences.
    std::string StyledScreen() {
        std::string file = socket_ + ".styled";
        Shell(Tmux() + " capture-pane -p -e -t 0 > " + Quoted(file));
        return ReadText(file);
    }
    // Waits until the screen shows text; returns the screen (which fails the test when it does
    // not), once it has stopped changing: a frame may reach the terminal in several writes.
    std::string WaitFor(const std::string& text, int seconds = 30) {
        std::string screen;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
             std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            screen = Screen();
            if (screen.find(text) == std::string::npos) continue;
            return Settled(screen, text);
        }
        ADD_FAILURE() << "the screen never showed \"" << text << "\":\n" << screen;
        return screen;
    }
    // The screen once the frame that showed text is whole: a frame may reach the terminal in
    // several writes, between which a loaded machine can leave its program waiting, so the screen
    // is taken once it has stayed the same for a while. One that keeps changing (a run under way)
    // gives the latest that still shows text.
    std::string Settled(std::string screen, const std::string& text) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            std::string again = Screen();
            if (again == screen || again.find(text) == std::string::npos) break;
            screen = again;
        }
        return screen;
    }
    // Polls the screen until check holds for it, for up to seconds; the last screen taken.
    template <typename Check> std::string WaitForScreen(Check check, int seconds = 30) {
        std::string screen;
        WaitUntil(
            [&] {
                screen = Screen();
                return check(screen);
            },
            seconds);
        return screen;
    }
    // Whether the terminal's cursor is shown, and its 0-based column and row.
    struct Cursor {
        bool shown;
        int column, row;
    };
    Cursor CursorPlace() {
        Cursor cursor = {false, -1, -1};
        int shown = 0;
        if (sscanf(Display("#{cursor_flag} #{cursor_x} #{cursor_y}").c_str(), "%d %d %d", &shown,
                   &cursor.column, &cursor.row) == 3) {
            cursor.shown = shown != 0;
        }
        return cursor;
    }
    // What tmux knows of the pane: format with its #{...} variables filled in, and a line feed.
    std::string Display(const std::string& format) {
        std::string file = socket_ + ".display";
        Shell(Tmux() + " display-message -p -t 0 " + Quoted(format) + " > " + Quoted(file));
        return ReadText(file);
    }
    // The process named name that the pane's shell started (a program's name as the kernel keeps
    // it, at most 15 characters); -1 when there is none.
    pid_t ProgramNamed(const std::string& name) {
        std::string shell = Display("#{pane_pid}");
        pid_t parent = atoi(shell.c_str());
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            std::string stat = ReadText("/proc/" + pid + "/stat");
            // "pid (name) state ppid ...": the name may hold blanks and parentheses.
            size_t open = stat.find('('), close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos) continue;
            int ppid = 0;
            char state = 0;
            if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent &&
                stat.substr(open + 1, close - open - 1) == name) {
                return atoi(pid.c_str());
            }
        }
        return -1;
    }
    // The bytes typed into the pane that its program has not read yet.
    int Unread() {
        std::string tty = Display("#{pane_tty}");
        tty = tty.substr(0, tty.find('\n'));
        int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        int count = -1;
        if (fd >= 0 && ioctl(fd, FIONREAD, &count) != 0) count = -1;
        if (fd >= 0) close(fd);
        return count;
    }

    // Waits until the pane's program has count bytes of input that it has not read (it is held
    // still, and what was typed has come through tmux).
    void WaitForUnread(int count) {
        EXPECT_TRUE(WaitUntil([&] { return Unread() >= count; }))
            << count << " bytes typed never reached the program";
    }

    // True when the pane's program has ended.
    bool Ended() { return Display("#{pane_dead}").rfind('1', 0) == 0; }
    bool WaitForEnd(int seconds = 30) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
             std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            if (Ended()) return true;
        }
        return false;
    }

  private:
    std::string Tmux() const { return "tmux -S " + Quoted(socket_); }
    // A server of its own per session: a new session on the socket of one just killed can
    // reach the server while it is still going away ("server exited unexpectedly").
    static inline int sessions_ = 0;
    std::string socket_;
};

} // namespace tarvel_test
