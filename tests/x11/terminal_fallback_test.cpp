// A display that cannot be reached is no display: in a terminal, the terminal front end shows the
// dialog instead.
#include <gtest/gtest.h>

#include "desktop.h"
#include "terminal/tmux_session.h"

using namespace tarvel_test;

namespace {

TEST(DesktopFallback, TheTerminalServesWhenTheDisplayCannotBeReached) {
    TARVEL_REQUIRE_TMUX();
    TempFolder folder;
    WriteFile(folder / "readme.txt", std::string("Read me.\n"));
    std::string program = folder / "setup.run";
    ASSERT_EQ(Shell(Quoted(TARVEL_SFX_MAKE) + " --folder " + Quoted(folder / "unzipped") + " " +
                    Quoted(program) + " " + Quoted(folder / "readme.txt") + " >/dev/null"),
              0);
    // No server listens on this socket.
    for (const std::string& display : {folder / "no-server:0", std::string(":bad")}) {
        SCOPED_TRACE(display);
        TmuxSession terminal(folder,
                             "DISPLAY=" + Quoted(display) + " TARVEL_SFX_UI= " + Quoted(program));
        terminal.WaitFor("Unzip To Directory");
        terminal.Keys("Escape");
        EXPECT_TRUE(terminal.WaitForEnd());
    }
}

} // namespace
