// The terminal is given back exactly as it was, whichever way the program ends: a normal end, any
// signal that ends a program (Ctrl+C, SIGTERM, SIGHUP, SIGPIPE, a real-time signal, ...), a crash,
// and across a suspend with Ctrl+Z.
#include <string>

#include <gtest/gtest.h>

#include "tmux_session.h"

using namespace tarvel_test;

namespace {

std::string Probe() {
    return TARVEL_MODE_PROBE;
}

// A shell in the pane records the settings before and after the probe and the probe's status.
// The trap keeps Ctrl+C from ending the shell as well; the probe still gets the default action.
std::string Around(const std::string& probeCommand) {
    return "trap : INT; stty -g > before; " + probeCommand +
           "; echo $? > status; stty -g > after; "
           "printf 'SHELL BACK\\n'; sleep 30";
}

void ExpectRestored(const TempFolder& folder, TmuxSession& terminal, const std::string& status) {
    std::string screen = terminal.WaitFor("SHELL BACK");
    EXPECT_EQ(screen.find("PROBE"), std::string::npos) << "the alternate screen was left:\n"
                                                       << screen;
    EXPECT_EQ(ReadText(folder / "status"), status + "\n");
    std::string before = ReadText(folder / "before");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(ReadText(folder / "after"), before) << "terminal settings differ";
    // The cursor is visible and the mouse no longer reported: tmux knows the modes it was given.
    EXPECT_EQ(terminal.Display("#{cursor_flag} #{mouse_any_flag} #{alternate_on}"), "1 0 0\n")
        << "cursor shown, no mouse reports, main screen";
}

TEST(TerminalMode, RestoredOnEveryWayOut) {
    TARVEL_REQUIRE_TMUX();
    const struct {
        const char* label;
        const char* argument;
        const char* keys;   // tmux keys sent once the probe is ready, or none
        const char* signal; // a signal sent with kill instead
        const char* status; // the shell's $? afterwards
    } cases[] = {
        {"normal end", "exit", nullptr, nullptr, "0"},
        {"Ctrl+C", "wait", "C-c", nullptr, "130"},
        {"SIGTERM", "wait", nullptr, "TERM", "143"},
        {"SIGHUP", "wait", nullptr, "HUP", "129"},
        {"crash", "crash", nullptr, nullptr, "139"},
        // Any other signal that ends a program: each ends this one too, the terminal given back.
        {"SIGPIPE", "wait", nullptr, "PIPE", "141"},
        {"SIGUSR1", "wait", nullptr, "USR1", "138"},
        {"SIGALRM", "wait", nullptr, "ALRM", "142"},
        {"SIGXCPU", "wait", nullptr, "XCPU", "152"},
        {"SIGVTALRM", "wait", nullptr, "VTALRM", "154"},
        {"the last real-time signal", "wait", nullptr, "64", "192"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        TmuxSession terminal(folder, Around(Probe() + " " + c.argument));
        ASSERT_TRUE(WaitForFile(folder / "entered")) << "the probe never took the terminal";
        if (c.keys != nullptr) terminal.Keys(c.keys);
        if (c.signal != nullptr) {
            Shell(std::string("kill -") + c.signal + " $(cat " + Quoted(folder / "entered") + ")");
        }
        ExpectRestored(folder, terminal, c.status);
    }
}

TEST(TerminalMode, SuspendGivesTheTerminalBackAndContinueTakesItAgain) {
    TARVEL_REQUIRE_TMUX();
    TempFolder folder;
    // An interactive shell with job control, so Ctrl+Z stops the probe and fg continues it.
    TmuxSession terminal(folder, "sh -i");
    terminal.Keys("'stty -g > before; " + Probe() + " suspend; stty -g > after; echo DONE' Enter");
    ASSERT_TRUE(WaitForFile(folder / "entered"));
    std::string stopped = terminal.WaitFor("Stopped");
    EXPECT_EQ(stopped.find("PROBE"), std::string::npos) << "stopped with the screen still taken";
    terminal.Keys("'stty -g > during' Enter");
    terminal.Keys("fg Enter");
    terminal.WaitFor("PROBE BACK");
    terminal.WaitFor("DONE");
    std::string before = ReadText(folder / "before");
    EXPECT_EQ(ReadText(folder / "during"), before) << "settings while stopped";
    EXPECT_EQ(ReadText(folder / "after"), before) << "settings at the end";
}

} // namespace
