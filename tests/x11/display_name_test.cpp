// What DISPLAY and the authority file say: the address a display name gives, and the cookie that
// is chosen for it among the file's entries.
#include <arpa/inet.h>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/posix/frontend/x11/authority.h"
#include "platform/posix/frontend/x11/display_address.h"
#include "support/files.h"
#include "support/temp_folder.h"

using namespace win::frontend::x11;

namespace {

// Every row is parsed into a fresh address, so no field can carry over from the row before. A
// refused name is judged by the result alone; only accepted ones have their fields compared.
TEST(DisplayName, GivesTheSocketOrHostAndTheDisplayAndScreenNumbers) {
    struct Case {
        const char* name;
        bool valid;
        bool tcp;
        const char* where; // host or socket path
        int display, screen;
    };
    const Case cases[] = {
        {":0", true, false, "", 0, 0},
        {":12.3", true, false, "", 12, 3},
        {"unix:7", true, false, "", 7, 0},
        {"localhost:10.0", true, true, "localhost", 10, 0}, // SSH's X forwarding
        {"192.168.1.5:1", true, true, "192.168.1.5", 1, 0},
        {"/tmp/launch-x/org.xquartz:0", true, false, "/tmp/launch-x/org.xquartz", 0, 0},
        {"", false, false, "", 0, 0},
        {"0", false, false, "", 0, 0},       // no colon
        {":", false, false, "", 0, 0},       // no number
        {":x", false, false, "", 0, 0},      // not a number
        {":1.", false, false, "", 0, 0},     // no screen after the point
        {":1.0x", false, false, "", 0, 0},   // something after the screen
        {":123456", false, false, "", 0, 0}, // more digits than a display number has
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayAddress address;
        ASSERT_EQ(ParseDisplay(c.name, &address), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(address.tcp, c.tcp);
        // A name without a path leaves socketPath empty: both ":0" and "unix:7" do. Only a name
        // that is itself a path, like the "/tmp/launch-x" one, fills it.
        EXPECT_STREQ(c.tcp ? address.host : address.socketPath, c.where);
        EXPECT_EQ(address.display, c.display);
        // The number is kept as text too, without the screen: ":12.3" gives "12". Authority
        // entries hold the display number in this form.
        EXPECT_EQ(address.number, std::to_string(c.display));
        EXPECT_EQ(address.screen, c.screen);
    }
    DisplayAddress address;
    // getenv gives null when DISPLAY is unset, so null has to be refused like an empty name.
    EXPECT_FALSE(ParseDisplay(nullptr, &address));
}

// The table holds no expected results: inet_pton judges each text, and ParseIpv4 must agree both
// on whether it is an address and on its four bytes.
TEST(DisplayName, ReadsADottedAddressAsTheCLibraryDoes) {
    const char* const cases[] = {
        "127.0.0.1",  "0.0.0.0",  "255.255.255.255", "192.168.1.5", "256.0.0.1",
        "1000.0.0.1", "1.2.3",    "1.2.3.4.5",       "1..3.4",      ".1.2.3",
        "1.2.3.4.",   "01.2.3.4", "1.2.3.00",        "1.2.3.4x",    "",
        "localhost",  " 1.2.3.4", "1.2.3.-4",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        uint8_t ours[4] = {}, theirs[4] = {};
        bool valid = inet_pton(AF_INET, text, theirs) == 1;
        ASSERT_EQ(ParseIpv4(text, ours), valid);
        // Bytes are compared only for an accepted text, since a refused one gives no address to
        // compare.
        if (valid) {
            EXPECT_EQ(memcmp(ours, theirs, 4), 0);
        }
    }
}

// Builds one entry as the authority file stores it: a two-byte family, then four fields, each
// behind a two-byte length, high byte first. "myhost" becomes 00 06 and its six letters; an empty
// field is just 00 00.
std::string Entry(unsigned family, const std::string& address, const std::string& number,
                  const std::string& name, const std::string& data) {
    std::string entry{static_cast<char>(family >> 8), static_cast<char>(family)};
    for (const std::string& field : {address, number, name, data})
        entry +=
            std::string{static_cast<char>(field.size() >> 8), static_cast<char>(field.size())} +
            field;
    return entry;
}

TEST(DisplayName, TheAuthorityFileGivesTheCookieOfTheFirstEntryForThisDisplay) {
    tarvel_test::TempFolder folder;
    const std::string magic = "MIT-MAGIC-COOKIE-1";
    const std::string loopback4("\x7f\x00\x00\x01", 4);
    std::string file = folder / "authority";
    // The first three entries each miss ":3" on myhost by one thing: the host, the number ("30"
    // also guards against matching a prefix) or the scheme. The lookup has to pass all of them to
    // reach the fourth.
    tarvel_test::WriteFile(
        file, Entry(256, "otherhost", "3", magic, "other-machine...") +
                  Entry(256, "myhost", "30", magic, "other-display...") +
                  Entry(256, "myhost", "3", "XDM-AUTHORIZATION-1", "other-scheme....") +
                  Entry(256, "myhost", "3", magic, "local-cookie....") +
                  Entry(0, std::string("\xc0\xa8\x01\x05", 4), "3", magic, "remote-cookie...") +
                  Entry(65535, "", "4", magic, "wildcard-cookie."));
    struct Case {
        const char* display;
        const char* cookie; // null: none
    };
    const Case cases[] = {
        {":3", "local-cookie...."},
        {"localhost:3", "local-cookie...."}, // a loopback connection counts as this machine's
        {"127.0.0.1:3", "local-cookie...."},
        {"192.168.1.5:3", "remote-cookie..."},
        {"192.168.1.6:3", nullptr},
        {":4", "wildcard-cookie."},
        {":5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        DisplayAddress address;
        ASSERT_TRUE(ParseDisplay(c.display, &address));
        // The machine's name is passed in, so the result does not depend on where the test runs.
        Cookie cookie = FindCookie(file.c_str(), address, "myhost");
        // Built from the length, so a cookie with length 0 becomes the empty string that stands
        // for "none" below.
        std::string found(reinterpret_cast<const char*>(cookie.data), cookie.length);
        EXPECT_EQ(found, c.cookie != nullptr ? c.cookie : "");
    }
    // A file cut inside an entry gives what came before it, and a missing file nothing.
    tarvel_test::WriteFile(folder / "cut", Entry(256, "myhost", "3", magic, "x").substr(0, 20));
    DisplayAddress address;
    ASSERT_TRUE(ParseDisplay(":3", &address));
    // The whole entry is 36 bytes; the 20 kept end five letters into the scheme's name, so no
    // cookie can be read.
    EXPECT_EQ(FindCookie((folder / "cut").c_str(), address, "myhost").length, 0);
    EXPECT_EQ(FindCookie((folder / "missing").c_str(), address, "myhost").length, 0);
}

} // namespace
