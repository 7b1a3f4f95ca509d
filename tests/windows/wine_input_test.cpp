// The Windows program under Wine with a person's input: clicks and keys through the X server
// (xdotool), no script interface, judged by the files written and by how the program ends.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "windows/wine_support.h"

using namespace tarvel_test;
namespace fs = std::filesystem;

namespace {

// The program started as a person starts it, in its own process.
class Started {
  public:
    Started(const std::string& program, const std::map<std::string, std::string>& environment) {
        child_ = fork();
        if (child_ == 0) {
            for (const auto& [name, value] : environment)
                setenv(name.c_str(), value.c_str(), 1);
            unsetenv("TARVEL_SFX_UI");
            if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
            execlp("wine", "wine", program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Started() {
        if (child_ > 0 && !ended_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }
    // Waits up to seconds for the program to end; its exit status, or -1.
    int Wait(int seconds) {
        for (int i = 0; i < seconds * 20; ++i) {
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) == child_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

  private:
    pid_t child_ = -1;
    bool ended_ = false;
};

// xdotool in the session's display; the first line it printed (a window that a search found),
// or "".
std::string Xdotool(const std::string& arguments) {
    std::string out =
        Shell("/", "DISPLAY=" + Session().Display() + " timeout 30 xdotool " + arguments).out;
    return out.substr(0, out.find('\n'));
}

// Keys for window, once the X server has given it the keyboard (a box takes it a moment after
// it appears).
void Keys(const std::string& window, const std::string& keys) {
    Xdotool("windowfocus --sync " + window + " " + keys);
}

// Waits up to 30 seconds until no window has the name (a box has gone); whether none has.
bool WaitUntilGone(const std::string& name) {
    for (int i = 0; i < 300; ++i) {
        if (Xdotool("search --name " + Quoted(name)).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A point of the dialog in dialog units, as a position inside its X window: the base units come
// from the window's size (a frame of 3 pixels on each side, a caption of 19).
struct DialogGeometry {
    double baseX, baseY;
    static constexpr int kFrame = 3, kCaption = 19;
    static constexpr int kWidthUnits = 230, kHeightUnits = 114; // the template's size

    explicit DialogGeometry(const std::string& window) {
        std::string shape = Xdotool("getwindowgeometry --shell " + window + " | tr '\\n' ' '");
        int width = std::stoi(shape.substr(shape.find("WIDTH=") + 6));
        int height = std::stoi(shape.substr(shape.find("HEIGHT=") + 7));
        baseX = (width - 2.0 * kFrame) * 4 / kWidthUnits;
        baseY = (height - 2.0 * kFrame - kCaption) * 8 / kHeightUnits;
    }
    std::string Point(int x, int y) const {
        return std::to_string(static_cast<int>(kFrame + x * baseX / 4)) + " " +
               std::to_string(static_cast<int>(kFrame + kCaption + y * baseY / 8));
    }
};

} // namespace

class ByHand : public UnderWine {
  protected:
    void SetUp() override {
        UnderWine::SetUp();
        if (IsSkipped()) return;
        if (Shell("command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "xdotool is not installed (tools/install-deps installs it)";
    }
};

TEST_F(ByHand, ClicksAndKeysUnzipIntoTheFolderTyped) {
    PutFile(folder / "tree/readme.txt", "typed by hand\r\n");
    PutFile(folder / "tree/docs/notes.txt", std::string(20000, 'n'));
    std::string zip = folder / "input.zip";
    ASSERT_EQ(Shell("cd " + Quoted(folder / "tree") + " && zip -q -r " + Quoted(zip) + " ."), 0);
    ASSERT_EQ(Shell("unzip -q " + Quoted(zip) + " -d " + Quoted(folder / "unzip")), 0);
    std::string program = Build("input.exe", {"--folder", "C:\\proposed"}, {zip});

    Started started(program, Session().Environment());
    std::string dialog =
        Xdotool("search --sync --onlyvisible --name '^Tarvel Self-Extractor - input.exe$'");
    ASSERT_NE(dialog, "") << "the dialog did not come up";
    DialogGeometry geometry(dialog);
    // Into the folder field (6, 39, 162 x 12), over its text, then the typed folder.
    std::string typed = WindowsPath(folder / "typed");
    Xdotool("mousemove --window " + dialog + " " + geometry.Point(87, 45) + " click 1");
    Keys(dialog, "key End shift+Home");
    Keys(dialog, "type --delay 10 " + Quoted(typed));
    // Unzip (174, 6, 50 x 14) by a click.
    Xdotool("mousemove --window " + dialog + " " + geometry.Point(199, 13) + " click 1");
    std::string box = Xdotool("search --sync --onlyvisible --name '^Tarvel Self-Extractor$'");
    ASSERT_NE(box, "") << "no box after Unzip";
    Keys(box, "key Return");
    ASSERT_TRUE(WaitUntilGone("^Tarvel Self-Extractor$")) << "the box stayed";
    // The dialog stays after a run without a command; back on it (a click where it has no
    // control), Escape closes it.
    Xdotool("mousemove --window " + dialog + " " + geometry.Point(100, 95) + " click 1");
    Keys(dialog, "key Escape");
    EXPECT_EQ(started.Wait(30), 0) << "the program did not end";
    EXPECT_TRUE(SameTree(folder / "typed", folder / "unzip"));
    EXPECT_FALSE(fs::exists(Session().DriveC() + "/proposed"));
}

TEST_F(ByHand, HelpByItsMnemonicThenCloseByAClick) {
    PutFile(folder / "tree/readme.txt", "never unzipped");
    std::string program = Build("help.exe", {"--folder", "C:\\never"}, {folder / "tree"});

    Started started(program, Session().Environment());
    std::string dialog =
        Xdotool("search --sync --onlyvisible --name '^Tarvel Self-Extractor - help.exe$'");
    ASSERT_NE(dialog, "") << "the dialog did not come up";
    DialogGeometry geometry(dialog);
    Xdotool("mousemove --window " + dialog + " " + geometry.Point(87, 45) + " click 1");
    Keys(dialog, "key alt+h");
    std::string box = Xdotool("search --sync --onlyvisible --name '^Tarvel Self-Extractor$'");
    ASSERT_NE(box, "") << "no Help box";
    Keys(box, "key Return");
    ASSERT_TRUE(WaitUntilGone("^Tarvel Self-Extractor$")) << "the Help box stayed";
    // Close (174, 42, 50 x 14).
    Xdotool("mousemove --window " + dialog + " " + geometry.Point(199, 49) + " click 1");
    EXPECT_EQ(started.Wait(30), 1) << "Close without unzipping ends the program with 1";
    EXPECT_FALSE(fs::exists(Session().DriveC() + "/never"));
}
