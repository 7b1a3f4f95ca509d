// A desktop for tests: a private Xvfb server on a display number of its own choosing, the
// self-extractor started on it, and what a person would do and see there: keys and clicks through
// xdotool (the XTEST extension), screenshots through xwd, and the window manager's view of the
// windows (titles, hints, focus, the pointer's shape) through Xlib, a client independent of the
// program's own protocol code.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/waiting.h"
#include "support/xvfb.h"

namespace tarvel_test {

inline bool HaveDesktopTools() {
    return Shell("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
                 "command -v xwd >/dev/null 2>&1") == 0;
}

#define TARVEL_REQUIRE_DESKTOP()                                                                   \
    do {                                                                                           \
        if (!tarvel_test::HaveDesktopTools())                                                      \
            GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed (tools/install-deps installs "  \
                            "them): the desktop window cannot be shown or driven";                 \
    } while (0)

// A command run with DISPLAY naming the server.
inline int OnDisplay(const Xvfb& server, const std::string& command) {
    return Shell("DISPLAY=" + server.name() + " " + command);
}

// A screenshot: 0xRRGGBB pixels, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[y * width + x] : 0xFF000000;
    }
};

constexpr uint32_t kFace = 0xC0C0C0, kBlack = 0x000000, kWhite = 0xFFFFFF, kNavy = 0x000080;

// Reads an XWD file as xwd writes it for a TrueColor window: a header of big-endian 32-bit
// fields, the window's name, the colour map, then the pixels in the file's byte order.
inline Image ReadXwd(const std::vector<uint8_t>& bytes) {
    Image image;
    auto field = [&](int index) -> uint32_t {
        size_t at = 4 * static_cast<size_t>(index);
        if (at + 4 > bytes.size()) return 0;
        return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
               uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    size_t data = headerSize + 12 * static_cast<size_t>(colours);
    if (bitsPerPixel != 32 || data + static_cast<size_t>(bytesPerLine) * height > bytes.size()) {
        ADD_FAILURE() << "not a 32-bit XWD image";
        return image;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &bytes[data + y * bytesPerLine + 4 * x];
            uint32_t value =
                byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16) : (p[3] | p[2] << 8 | p[1] << 16);
            image.pixels.push_back(value & 0xFFFFFF);
        }
    }
    return image;
}

// The contents of window, as xwd takes them; saved as PNG beside the XWD when ImageMagick is
// there, for a person to look at.
inline Image Screenshot(const Xvfb& server, unsigned long window, const std::string& path) {
    std::string command = "xwd -silent -id " + std::to_string(window) + " -out " + Quoted(path);
    EXPECT_EQ(OnDisplay(server, command), 0) << command;
    Shell("command -v convert >/dev/null 2>&1 && convert xwd:" + Quoted(path) + " " +
          Quoted(path + ".png") + " >/dev/null 2>&1");
    return ReadXwd(ReadBytes(path));
}

// Screenshots of window until check holds for one, or seconds have passed; returns the last. A
// program on a busy machine may paint a moment after the input that made it.
template <typename Check>
Image ScreenshotWhen(const Xvfb& server, unsigned long window, const std::string& path, Check check,
                     int seconds = 30) {
    Image image;
    WaitUntil(
        [&] {
            image = Screenshot(server, window, path);
            return check(image);
        },
        seconds);
    return image;
}

// True once a window shows text: at least count black pixels.
inline bool ShowsText(const Image& image, int count = 500) {
    int black = 0;
    for (uint32_t pixel : image.pixels)
        black += pixel == 0;
    return black >= count;
}

// Input through XTEST, as a keyboard and a mouse would give it, to the window with the focus or
// under the pointer.
inline void Keys(const Xvfb& server, const std::string& keys) {
    EXPECT_EQ(OnDisplay(server, "xdotool key --delay 30 " + keys + " 2>/dev/null"), 0) << keys;
}
inline void Type(const Xvfb& server, const std::string& text) {
    EXPECT_EQ(OnDisplay(server, "xdotool type --delay 20 " + Quoted(text) + " 2>/dev/null"), 0);
}
// (To a place other than where the pointer is: xdotool waits until it has moved.)
inline void MovePointer(const Xvfb& server, unsigned long window, int x, int y) {
    EXPECT_EQ(OnDisplay(server, "xdotool mousemove --sync --window " + std::to_string(window) +
                                    " " + std::to_string(x) + " " + std::to_string(y) +
                                    " 2>/dev/null"),
              0);
}
inline void Click(const Xvfb& server, unsigned long window, int x, int y) {
    MovePointer(server, window, x, y);
    EXPECT_EQ(OnDisplay(server, "xdotool click 1 2>/dev/null"), 0);
}

// The characters of UTF-8 text.
inline std::vector<uint32_t> Utf8Characters(const std::string& text) {
    std::vector<uint32_t> characters;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        uint32_t character = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            character = character << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        characters.push_back(character);
        i += length;
    }
    return characters;
}

struct Geometry {
    int x, y, width, height;
};

// The display as the window manager sees it.
class Probe {
  public:
    explicit Probe(const Xvfb& server) : display_(XOpenDisplay(server.name().c_str())) {
        EXPECT_NE(display_, nullptr) << "cannot open " << server.name();
    }
    ~Probe() { Disconnect(); }
    // Leaves the display, as a test must before it takes the server away.
    void Disconnect() {
        if (display_ != nullptr) XCloseDisplay(display_);
        display_ = nullptr;
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    Display* display() const { return display_; }
    Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

    // The viewable top-level windows of process pid, bottom first.
    std::vector<Window> Windows(pid_t pid) const {
        std::vector<Window> found;
        if (display_ == nullptr) return found;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XSync(display_, False);
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            std::vector<long> owner = Cardinals(children[i], "_NET_WM_PID");
            if (!owner.empty() && owner[0] == pid &&
                XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.map_state == IsViewable) {
                found.push_back(children[i]);
            }
        }
        XFree(children);
        return found;
    }

    // Waits for a window of pid whose title contains title; 0 when none came.
    Window WaitForWindow(pid_t pid, const std::string& title, int seconds = 20) const {
        Window window = 0;
        WaitUntil(
            [&] {
                for (Window w : Windows(pid))
                    if (Title(w).find(title) != std::string::npos) window = w;
                return window != 0;
            },
            seconds);
        return window;
    }

    bool WaitUntilGone(Window window, int seconds = 20) const {
        return WaitUntil(
            [&] {
                XSync(display_, False);
                XWindowAttributes attributes;
                XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
                bool gone = !XGetWindowAttributes(display_, window, &attributes) ||
                            attributes.map_state != IsViewable;
                XSync(display_, False);
                XSetErrorHandler(old);
                return gone;
            },
            seconds);
    }

    std::string Property(Window window, const char* name, Atom type) const {
        Atom actualType;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string value;
        if (XGetWindowProperty(display_, window, Intern(name), 0, 4096, False, type, &actualType,
                               &format, &count, &after, &data) == Success &&
            data != nullptr && format == 8) {
            value.assign(reinterpret_cast<char*>(data), count);
        }
        if (data != nullptr) XFree(data);
        return value;
    }
    std::string Title(Window window) const {
        return Property(window, "_NET_WM_NAME", Intern("UTF8_STRING"));
    }
    std::vector<long> Cardinals(Window window, const char* name,
                                Atom type = AnyPropertyType) const {
        Atom actualType;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display_, window, Intern(name), 0, 64, False, type, &actualType,
                               &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32) {
            long* longs = reinterpret_cast<long*>(data);
            values.assign(longs, longs + count);
        }
        if (data != nullptr) XFree(data);
        return values;
    }

    Geometry Place(Window window) const {
        XWindowAttributes attributes = {};
        XGetWindowAttributes(display_, window, &attributes);
        Window child;
        int x = 0, y = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return Geometry{x, y, attributes.width, attributes.height};
    }

    // Gives the keyboard a key for each character of text that it lacks, on keycodes that have
    // none, as a layout with those letters would. Without one xdotool types such a character by
    // binding a key for a moment and taking it away again at once, and a program busy at that
    // moment reads the keymap after the key has gone.
    void AddKeysFor(const std::string& text) const {
        int low = 0, high = 0, perKeycode = 0;
        XDisplayKeycodes(display_, &low, &high);
        KeySym* map = XGetKeyboardMapping(display_, low, high - low + 1, &perKeycode);
        std::vector<int> spare;
        for (int code = high; code >= low; --code) {
            bool empty = true;
            for (int i = 0; i < perKeycode; ++i)
                empty = empty && map[(code - low) * perKeycode + i] == NoSymbol;
            if (empty) spare.push_back(code);
        }
        XFree(map);
        for (uint32_t character : Utf8Characters(text)) {
            KeySym keysym = 0x01000000 | character;
            if (character < 0x80 || XKeysymToKeycode(display_, keysym) != 0) continue;
            ASSERT_FALSE(spare.empty()) << "no keycode left for U+" << std::hex << character;
            KeySym both[2] = {keysym, keysym}; // with and without Shift
            XChangeKeyboardMapping(display_, spare.back(), 2, both, 1);
            spare.pop_back();
            XSync(display_, False);
        }
    }

    // Asks for a copy of the key presses that window gets, as its owner gets them.
    void WatchKeys(Window window) const {
        XSelectInput(display_, window, KeyPressMask);
        XSync(display_, False);
    }
    // Waits until the server has sent window (watched by WatchKeys) a press of the key that types
    // character: by then its owner has been sent every key before it too.
    bool WaitForKeyPress(Window window, char character) const {
        KeyCode code = XKeysymToKeycode(display_, static_cast<KeySym>(character));
        return WaitUntil([&] {
            XEvent event;
            while (XCheckTypedWindowEvent(display_, window, KeyPress, &event))
                if (event.xkey.keycode == code) return true;
            return false;
        });
    }

    Window Focus() const {
        Window focus;
        int revert;
        XGetInputFocus(display_, &focus, &revert);
        return focus;
    }

    // What a window manager's close button sends.
    void Close(Window window) const {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = Intern("WM_PROTOCOLS");
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(Intern("WM_DELETE_WINDOW"));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    // The hot spot of the pointer's current shape.
    struct Shape {
        int width, height, xhot, yhot;
    };
    Shape PointerShape() const {
        Shape shape = {-1, -1, -1, -1};
        XFixesCursorImage* image = XFixesGetCursorImage(display_);
        if (image == nullptr) return shape;
        shape = Shape{image->width, image->height, image->xhot, image->yhot};
        XFree(image);
        return shape;
    }
    // The shape of a glyph cursor made from the cursor font's glyph: the ink box of its mask (the
    // glyph after it, which covers it) and the glyph's origin.
    Shape CursorFontShape(unsigned glyph) const {
        Shape shape = {-1, -1, -1, -1};
        XFontStruct* font = XLoadQueryFont(display_, "cursor");
        if (font == nullptr) return shape;
        XCharStruct& c = font->per_char[glyph + 1 - font->min_char_or_byte2];
        shape = Shape{c.rbearing - c.lbearing, c.ascent + c.descent, -c.lbearing, c.ascent};
        XFreeFont(display_, font);
        return shape;
    }

  private:
    Display* display_;
};

// Keys for window once it has the keyboard. The program gives a window the focus a moment after it
// maps it, and gives it back to the dialog a moment after a box goes; keys typed before then go
// elsewhere.
inline void KeysTo(const Probe& probe, const Xvfb& server, Window window, const std::string& keys) {
    EXPECT_TRUE(WaitUntil([&] { return probe.Focus() == window; }))
        << "the window never got the keyboard for " << keys;
    Keys(server, keys);
}

// The self-extractor started on a display, in folder, as a file manager would start it: no
// terminal, nothing on standard input.
class DesktopRun {
  public:
    DesktopRun(const std::string& program, const std::string& display, const TempFolder& folder,
               const std::map<std::string, std::string>& environment = {})
        : errors_(folder / "stderr.txt") {
        pid_ = fork();
        if (pid_ == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            unsetenv("TARVEL_SFX_UI");
            for (const auto& [name, value] : environment) {
                if (value.empty())
                    unsetenv(name.c_str());
                else
                    setenv(name.c_str(), value.c_str(), 1);
            }
            if (chdir(folder.path().c_str()) != 0) _exit(126);
            if (freopen(errors_.c_str(), "w", stderr) == nullptr) _exit(126);
            if (freopen("/dev/null", "r", stdin) == nullptr) _exit(126);
            if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
            alarm(120);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~DesktopRun() {
        if (pid_ > 0 && exitCode_ == kRunning) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    DesktopRun(const DesktopRun&) = delete;
    DesktopRun& operator=(const DesktopRun&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status once the program has ended, waiting up to seconds; -1 when it has not.
    int Wait(int seconds = 30) {
        WaitUntil(
            [&] {
                int status;
                if (exitCode_ == kRunning && waitpid(pid_, &status, WNOHANG) == pid_) {
                    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                return exitCode_ != kRunning;
            },
            seconds);
        return exitCode_ == kRunning ? -1 : exitCode_;
    }
    std::string Errors() const {
        std::vector<uint8_t> bytes = ReadBytes(errors_);
        return std::string(bytes.begin(), bytes.end());
    }

  private:
    static constexpr int kRunning = -1000;
    pid_t pid_ = -1;
    int exitCode_ = kRunning;
    std::string errors_;
};

// The dialog's window of the program in run once it is up and has the keyboard; 0 when it did not
// come (the test has failed then).
inline Window WaitForDialog(const Probe& probe, const DesktopRun& run) {
    Window dialog = probe.WaitForWindow(run.pid(), "Tarvel Self-Extractor - ");
    EXPECT_NE(dialog, 0u) << "no dialog came: " << run.Errors();
    if (dialog != 0 && !WaitUntil([&] { return probe.Focus() == dialog; })) {
        ADD_FAILURE() << "the dialog did not take the keyboard";
    }
    return dialog;
}

} // namespace tarvel_test
