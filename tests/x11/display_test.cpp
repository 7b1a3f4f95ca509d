// Reaching the display: the forms DISPLAY takes (local socket, TCP as SSH forwarding gives it),
// the cookie of the authority file, a display that refuses the program (then nothing can be
// shown), and the scale taken from the display's resolution.
#include <sys/utsname.h>

#include <gtest/gtest.h>

#include "dialog_layout.h"
#include "e2e/e2e_support.h"

using namespace tarvel_test;

namespace {

// The folder and the program are made once per test, while each test starts its own servers, so
// one build can be run against several displays in turn.
struct DisplayFixture {
    TempFolder folder;
    std::string program;

    DisplayFixture() {
        PutFile(folder / "files/readme.txt", "Read me.\n");
        program = BuildSfx(folder / "setup.run", {folder / "files"},
                           SfxOptions().Folder(folder / "unzipped"));
    }
    // The dialog's window of the program in run (0 when none came).
    Window Dialog(const Probe& probe, DesktopRun& run, int seconds = 20) {
        // The window must match both the process and the title, whose last part is the file name
        // that the constructor gives the program.
        return probe.WaitForWindow(run.pid(), "Tarvel Self-Extractor - setup.run", seconds);
    }
    std::map<std::string, std::string> Environment(const std::string& authority = "") {
        std::map<std::string, std::string> environment = IsolatedEnvironment(folder);
        // With no authority named, the variable points at a file that the fixture never creates,
        // so a cookie belonging to whoever runs the tests cannot decide the result.
        environment["XAUTHORITY"] = authority.empty() ? folder / "no-authority" : authority;
        return environment;
    }
};

// An authority file entry: family, address, display number, MIT-MAGIC-COOKIE-1 and its data.
std::string AuthorityEntry(unsigned family, const std::string& address, const std::string& number,
                           const std::string& cookie) {
    // Each field is its length in two bytes, high byte first, then its bytes: a 16-character
    // cookie is preceded by 0 and 16, and an empty address is just two zero bytes.
    auto field = [](const std::string& bytes) {
        return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size())} +
               bytes;
    };
    // The family is two bytes in the same order but has no length before it: 256 becomes 1, 0 and
    // 65535 becomes 255, 255.
    return std::string{static_cast<char>(family >> 8), static_cast<char>(family)} + field(address) +
           field(number) + field("MIT-MAGIC-COOKIE-1") + field(cookie);
}

std::string HostName() {
    struct utsname names;
    uname(&names);
    return names.nodename;
}

TEST(DesktopDisplay, IsReachedInEachFormThatDisplayTakes) {
    TARVEL_REQUIRE_DESKTOP();
    DisplayFixture fixture;
    XvfbOptions options;
    // The last two forms below name a host and so need the server to listen on TCP; the first
    // three use the local socket.
    options.tcp = true;
    Xvfb server(options);
    Probe probe(server);
    std::string n = std::to_string(server.number());
    for (const std::string& display :
         {":" + n, ":" + n + ".0", "unix:" + n, "localhost:" + n, "127.0.0.1:" + n}) {
        SCOPED_TRACE(display);
        DesktopRun run(fixture.program, display, fixture.folder, fixture.Environment());
        Window dialog = fixture.Dialog(probe, run);
        ASSERT_NE(dialog, 0u) << run.Errors();
        probe.Close(dialog);
        EXPECT_NE(run.Wait(), -1);
    }
}

TEST(DesktopDisplay, OpensOnTheDisplayThatDisplayNamesAmongSeveral) {
    TARVEL_REQUIRE_DESKTOP();
    DisplayFixture fixture;
    Xvfb first, second;
    ASSERT_NE(first.number(), second.number());
    Probe onFirst(first), onSecond(second);
    DesktopRun run(fixture.program, second.name(), fixture.folder, fixture.Environment());
    Window dialog = fixture.Dialog(onSecond, run);
    ASSERT_NE(dialog, 0u) << run.Errors();
    // Looked at only once the dialog stands on the second display, so an empty list here does not
    // merely mean that the program is still starting.
    EXPECT_TRUE(onFirst.Windows(run.pid()).empty());
    onSecond.Close(dialog);
    EXPECT_NE(run.Wait(), -1);
}

TEST(DesktopDisplay, TakesTheCookieOfTheAuthorityFile) {
    TARVEL_REQUIRE_DESKTOP();
    DisplayFixture fixture;
    // This cookie and both wrong ones below are 16 characters long, so a refusal comes from the
    // value and not from the length.
    const std::string cookie = "0123456789abcdef";
    WriteFile(fixture.folder / "server-authority",
              AuthorityEntry(65535, "", "", cookie)); // the server takes every entry's cookie
    XvfbOptions options;
    options.authFile = fixture.folder / "server-authority";
    Xvfb server(options);
    std::string n = std::to_string(server.number());
    std::string good = fixture.folder / "good-authority";
    // The entry for the next display number comes first with the same host: for display 5 the file
    // lists 6, then 5. A program that took the first entry for its host, without comparing the
    // number, would send the wrong cookie.
    WriteFile(good, AuthorityEntry(256, HostName(), std::to_string(server.number() + 1),
                                   "wrong-display...") +
                        AuthorityEntry(256, HostName(), n, cookie));
    std::string wrong = fixture.folder / "wrong-authority";
    WriteFile(wrong, AuthorityEntry(256, HostName(), n, "fedcba9876543210"));
    // The probe connects from the test's own process, so it needs the good file in this process's
    // environment, and only while it connects. The programs under test get theirs from
    // Environment.
    setenv("XAUTHORITY", good.c_str(), 1);
    Probe probe(server);
    unsetenv("XAUTHORITY");

    {
        DesktopRun run(fixture.program, server.name(), fixture.folder, fixture.Environment(good));
        Window dialog = fixture.Dialog(probe, run);
        ASSERT_NE(dialog, 0u) << run.Errors();
        probe.Close(dialog);
        EXPECT_NE(run.Wait(), -1);
    }
    // Two ways to fail: a file whose entry matches the display but holds another cookie, and no
    // file at all.
    for (const std::string& authority : {wrong, fixture.folder / "missing"}) {
        SCOPED_TRACE(authority);
        // Refused, and no terminal: nothing can be shown, which the program says.
        DesktopRun run(fixture.program, server.name(), fixture.folder,
                       fixture.Environment(authority));
        // Waiting comes first, so the error text and the window list are looked at after the
        // program has ended.
        EXPECT_NE(run.Wait(), -1) << "the program waited for a display that refused it";
        EXPECT_NE(run.Errors().find("tarvel-sfx"), std::string::npos);
        EXPECT_TRUE(probe.Windows(run.pid()).empty());
    }
}

TEST(DesktopDisplay, ScalesTheDialogWithTheDisplaysResolution) {
    TARVEL_REQUIRE_DESKTOP();
    DisplayFixture fixture;
    struct Case {
        const char* what;
        int dpi;             // the server's, from its size in millimetres
        std::string setting; // the resource database, with Xft.dpi; "" for none
        int scale;
    };
    // A database larger than one reply holds, with the setting at its end.
    std::string large;
    // Whole lines are added until the text reaches 70,000 bytes, so it ends with a line feed and
    // the setting appended to it starts a line of its own.
    for (int i = 0; large.size() < 70000; ++i)
        large += "*resource" + std::to_string(i) + ": some value\n";
    // The setting is tried against the screen in both directions, so neither the larger nor the
    // smaller value can win by itself. In the last case a reader that stopped early would miss the
    // setting and get scale 1 from the 96 dpi screen.
    const Case cases[] = {
        {"a 96 dpi screen", 96, "", 1},
        {"a 192 dpi screen", 192, "", 2},
        {"Xft.dpi over the screen's size", 96, "Xft.dpi:\t192\n", 2},
        {"Xft.dpi at 96 on a 192 dpi screen", 192, "Xft.dpi: 96\n", 1},
        {"Xft.dpi behind 70,000 bytes of other resources", 96, large + "Xft.dpi: 192\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XvfbOptions options;
        options.dpi = c.dpi;
        options.width = 1600;
        options.height = 1200;
        Xvfb server(options);
        if (!c.setting.empty()) {
            // Set before the program starts, and asserted, so that a failed xprop is not mistaken
            // for a wrong scale.
            ASSERT_EQ(OnDisplay(server, "xprop -root -format RESOURCE_MANAGER 8s -set "
                                        "RESOURCE_MANAGER " +
                                            Quoted(c.setting)),
                      0);
        }
        Probe probe(server);
        DesktopRun run(fixture.program, server.name(), fixture.folder, fixture.Environment());
        Window dialog = fixture.Dialog(probe, run);
        ASSERT_NE(dialog, 0u) << run.Errors();
        // Scale 1 gives 351 x 209 pixels and scale 2 gives 702 x 419. The height is not exactly
        // doubled because the units are rounded down after scaling: 185.75 becomes 185, while 371
        // stays whole.
        DialogLayout layout;
        layout.scale = c.scale;
        Geometry place = probe.Place(dialog);
        EXPECT_EQ(place.width, layout.Width());
        EXPECT_EQ(place.height, layout.Height());
        probe.Close(dialog);
        EXPECT_NE(run.Wait(), -1);
    }
}

} // namespace
