// Where the dialog comes up on a screen of several monitors: centred on the one that holds the
// pointer, as the server lists them (XINERAMA), and on the whole screen where the list helps
// nothing. Xvfb lists one monitor only, so the fake server of fake_server.h, a 1024 x 768 screen,
// lists them here; the place is the one the program asks for in its CreateWindow.
#include <array>
#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include "dialog_layout.h"
#include "fake_server.h"
#include "support/sfx_build.h"

using namespace tarvel_test;

namespace {

constexpr uint8_t kCreateWindow = 1, kMapWindow = 8, kQueryPointer = 38, kQueryExtension = 98;
constexpr uint8_t kXinerama = 150; // the opcode the fake server gives the extension

using Area = std::array<int, 4>; // x, y, width, height

struct MonitorCase {
    const char* what;
    std::vector<Area> monitors;
    int pointerX, pointerY;
    Area expected;         // where the dialog is centred and kept whole, as far as it fits
    uint32_t declared = 0; // the count the reply declares; 0: the list's own
    bool sameScreen = true;
};

void PrintTo(const MonitorCase& c, std::ostream* out) {
    *out << c.what;
}

std::vector<MonitorCase> Cases() {
    const Area screen{0, 0, 1024, 768}, left{0, 0, 512, 768}, right{512, 0, 512, 768};
    const Area top{0, 0, 1024, 384}, bottom{0, 384, 1024, 384};
    return {
        {"the right one of two side by side", {left, right}, 700, 100, right},
        {"the left one of two side by side", {left, right}, 10, 700, left},
        {"the lower one of two stacked", {top, bottom}, 5, 500, bottom},
        {"a monitor smaller than the dialog",
         {{0, 0, 200, 100}, {200, 0, 824, 768}},
         50,
         50,
         {0, 0, 200, 100}},
        {"the pointer between two monitors",
         {{0, 0, 400, 768}, {600, 0, 424, 768}},
         500,
         10,
         screen},
        {"the pointer on another screen", {left, right}, 700, 100, screen, 0, false},
        {"a list that claims more monitors than its reply holds",
         {left, right},
         700,
         100,
         screen,
         1u << 30},
        {"no monitor listed", {}, 700, 100, screen},
    };
}

FakeServer::Answer Listing(const MonitorCase& c,
                           const std::shared_ptr<std::atomic<int64_t>>& created) {
    return [c, created](const FakeRequest& request) -> std::string {
        auto field = [&](size_t at) {
            return static_cast<int16_t>(static_cast<uint8_t>(request.bytes[at]) |
                                        static_cast<uint8_t>(request.bytes[at + 1]) << 8);
        };
        switch (request.opcode) {
        case kCreateWindow:
            created->store(int64_t{field(12)} << 16 | static_cast<uint16_t>(field(14)));
            return "";
        case kQueryPointer:
            return ReplyBytes(request.sequence, c.sameScreen,
                              Bytes32(0x100) + Bytes32(0) + Bytes16(c.pointerX) +
                                  Bytes16(c.pointerY));
        case kQueryExtension:
            if (request.bytes.substr(8, static_cast<size_t>(field(4))) == "XINERAMA")
                return ReplyBytes(request.sequence, 0,
                                  std::string{1, static_cast<char>(kXinerama)});
            break;
        case kXinerama: {
            std::string list;
            for (const Area& m : c.monitors)
                list += Bytes16(m[0]) + Bytes16(m[1]) + Bytes16(m[2]) + Bytes16(m[3]);
            uint32_t count =
                c.declared != 0 ? c.declared : static_cast<uint32_t>(c.monitors.size());
            return ReplyBytes(request.sequence, 0, Bytes32(count), list);
        }
        }
        return PlausibleAnswer(request);
    };
}

class Monitors : public testing::TestWithParam<MonitorCase> {};

TEST_P(Monitors, TheDialogIsCentredOnThePointersMonitor) {
    const MonitorCase& c = GetParam();
    TempFolder folder;
    PutFile(folder / "files/readme.txt", "Read me.\n");
    std::string program = BuildSfx(folder / "setup.run", {folder / "files"},
                                   SfxOptions().Folder(folder / "unzipped"));
    auto created = std::make_shared<std::atomic<int64_t>>(-1);
    FakeServer server(folder.path(), FakeSetup(), Listing(c, created));
    DesktopRun run(program, server.display(), folder, {{"XAUTHORITY", folder / "none"}});
    ASSERT_TRUE(server.WaitForRequest(kMapWindow)) << "the dialog never came: " << run.Errors();
    ASSERT_NE(created->load(), -1);

    DialogLayout layout;
    const Area& area = c.expected;
    int x = area[0] + (area[2] - layout.Width()) / 2, y = area[1] + (area[3] - layout.Height()) / 2;
    EXPECT_EQ(static_cast<int16_t>(created->load() >> 16), std::max(x, area[0]));
    EXPECT_EQ(static_cast<int16_t>(created->load() & 0xFFFF), std::max(y, area[1]));
    server.HangUp();
    EXPECT_EQ(run.Wait(60), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, Monitors, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<MonitorCase>& info) {
                             return CaseName(info.param.what);
                         });

} // namespace
