// A display that cannot be reached is no display: in a terminal, the terminal front end shows the
// dialog instead.
#include <gtest/gtest.h>

#include "desktop.h"
#include "support/sfx_build.h"
#include "terminal/tmux_session.h"

using namespace tarvel_test;

namespace {

TEST(DesktopFallback, TheTerminalServesWhenTheDisplayCannotBeReached) {
    TARVEL_REQUIRE_TMUX();
    TempFolder folder;
    PutFile(folder / "readme.txt", "Read me.\n");
    std::string program = BuildSfx(folder / "setup.run", {folder / "readme.txt"},
                                   SfxOptions().Folder(folder / "unzipped"));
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
