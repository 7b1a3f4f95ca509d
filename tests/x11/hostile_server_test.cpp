// A server that breaks the protocol, however it breaks it, neither crashes the program nor holds it
// up: a setup or a reply that the client cannot use while it opens leaves the display to the next
// front end (without a terminal: none, said in one line, status 2), and one that comes once the
// dialog is up ends the program with status 2 as a lost display does. Each case is run by the
// fake server of fake_server.h; under the sanitizer build a read or write out of bounds fails it.
#include <gtest/gtest.h>

#include "desktop.h"
#include "fake_server.h"
#include "support/sfx_build.h"
#include "terminal/tmux_session.h"

using namespace tarvel_test;

namespace {

constexpr uint8_t kMapWindow = 8, kGetProperty = 20, kGetKeyboardMapping = 101;
// The fake server refuses the program: the display is named as one that cannot be reached.
const std::string kNoFrontEnd = "tarvel-sfx: the display ";
const std::string kLost = "tarvel-sfx: the connection to the X display was lost\n";

// A reply's header that announces words 4-byte units and brings none of them.
std::string Announcing(const FakeRequest& request, uint32_t words) {
    std::string reply = ReplyBytes(request.sequence, 2, "");
    return reply.substr(0, 4) + Bytes32(words) + reply.substr(8);
}

// Every request answered plausibly, but the one with opcode, from its nth on, answered by spoil.
FakeServer::Answer
Spoiling(uint8_t opcode, const std::function<std::string(const FakeRequest&)>& spoil, int nth = 1) {
    auto seen = std::make_shared<int>(0);
    return [=](const FakeRequest& request) {
        if (request.opcode == opcode && ++*seen >= nth) return spoil(request);
        return PlausibleAnswer(request);
    };
}

struct HostileCase {
    const char* what;
    FakeSetup setup;
    FakeServer::Answer answer;
    // The dialog came up before the fault (the server then goes away, if the fault did not end
    // the program), else the fault came while the program was opening the display.
    bool dialogFirst;
    std::function<void(FakeServer&)> afterDialog; // what the server does once the dialog is up
    std::string errors;                           // what the program says on standard error
};

std::vector<HostileCase> Cases() {
    FakeSetup plain;
    FakeSetup narrowPad = plain, shortRequests = plain, backwardKeycodes = plain, slow = plain;
    narrowPad.scanlinePad = 4;
    shortRequests.maxRequestLength = 5;
    backwardKeycodes.minKeycode = 200;
    backwardKeycodes.maxKeycode = 100;
    slow.byteDelayMs = 2000;
    auto keymapOf2To30 = [](const FakeRequest& request) { return Announcing(request, 1u << 30); };
    return {
        {"a scanline pad below 8 bits", narrowPad, PlausibleAnswer, false, nullptr, kNoFrontEnd},
        {"a maximum request length below 6 words", shortRequests, PlausibleAnswer, false, nullptr,
         kNoFrontEnd},
        {"a keycode range that runs backwards", backwardKeycodes, PlausibleAnswer, false, nullptr,
         kNoFrontEnd},
        {"a resource database longer than its reply", plain,
         Spoiling(kGetProperty,
                  [](const FakeRequest& request) {
                      // 2^30 bytes of value announced, 8 brought.
                      return ReplyBytes(request.sequence, 8,
                                        Bytes32(31) + Bytes32(0) + Bytes32(1u << 30), "*font: x");
                  }),
         true, nullptr, kLost},
        {"a keyboard map of 2^30 words", plain, Spoiling(kGetKeyboardMapping, keymapOf2To30), false,
         nullptr, kNoFrontEnd},
        {"a keyboard map of 2^30 words after MappingNotify", plain,
         Spoiling(kGetKeyboardMapping, keymapOf2To30, 2), true,
         [](FakeServer& server) {
             server.Send(std::string{34, 0, 0, 0, 1, 8, static_cast<char>(248)} +
                         std::string(25, '\0'));
         },
         kLost},
        {"no reply after the setup", plain, [](const FakeRequest&) { return std::string(); }, false,
         nullptr, kNoFrontEnd},
        {"the setup one byte every 2 s", slow, PlausibleAnswer, false, nullptr, kNoFrontEnd},
    };
}

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.what;
}

class HostileServer : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileServer, NeitherCrashesNorHoldsUpTheProgram) {
    const HostileCase& c = GetParam();
    TempFolder folder;
    PutFile(folder / "files/readme.txt", "Read me.\n");
    std::string program = BuildSfx(folder / "setup.run", {folder / "files"},
                                   SfxOptions().Folder(folder / "unzipped"));
    FakeServer server(folder.path(), c.setup, c.answer);
    DesktopRun run(program, server.display(), folder, {{"XAUTHORITY", folder / "none"}});
    if (c.dialogFirst) {
        ASSERT_TRUE(server.WaitForRequest(kMapWindow)) << "the dialog never came: " << run.Errors();
        if (c.afterDialog) {
            c.afterDialog(server);
        } else {
            server.HangUp();
        }
    }
    // Every wait of the client ends within its 10 s; a loaded machine stays well inside this.
    EXPECT_EQ(run.Wait(60), 2) << "the program crashed or hung";
    EXPECT_EQ(run.Errors().substr(0, c.errors.size()), c.errors);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileServer, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             return CaseName(info.param.what);
                         });

// Without a forced front end, a display that broke off while the window was being made ready
// leaves the terminal to show the dialog, as a display that refuses the program does.
TEST(HostileServerFallback, TheTerminalServesWhenTheServerStopsAnswering) {
    TARVEL_REQUIRE_TMUX();
    TempFolder folder;
    PutFile(folder / "files/readme.txt", "Read me.\n");
    std::string program = BuildSfx(folder / "setup.run", {folder / "files"},
                                   SfxOptions().Folder(folder / "unzipped"));
    FakeServer server(folder.path(), FakeSetup(),
                      Spoiling(kGetKeyboardMapping, [](const FakeRequest&) { return ""; }));
    TmuxSession terminal(folder, "DISPLAY=" + Quoted(server.display()) +
                                     " TARVEL_SFX_UI= " + Quoted(program));
    terminal.WaitFor("Unzip To Directory", 40);
    terminal.Keys("Escape");
    EXPECT_TRUE(terminal.WaitForEnd());
}

} // namespace
