// The X11 front end's parts: drawing and showing frames (x11_frontend.cpp), the top-level windows
// and what the window manager is told of them (x11_windows.cpp), input (x11_input.cpp). Private
// to these files.
//
// Device units are the display's pixels. Each top-level window of the window system becomes one
// X window that shows its picture (a Canvas). So that a rectangle of the window system names one
// picture and one only, every top-level window is moved, in the window system's coordinates, to a
// region of its own (kRegionWidth apart); where its X window stands on the screen is the window
// manager's business, and the front end translates between the two.
#pragma once

#include "platform/frontend/frontend.h"
#include "platform/posix/frontend/x11/canvas.h"
#include "platform/posix/frontend/x11/connection.h"

namespace win::frontend::x11 {

constexpr int kMaxWindows = 4;
constexpr int kRegionWidth = 8192;
// Half the caret's blinking period, as GTK's desktops have it (1200 ms a period).
constexpr uint32_t kBlinkMs = 600;

enum AtomName : uint8_t {
    kWmProtocols,
    kWmDeleteWindow,
    kNetWmName,
    kUtf8String,
    kNetWmWindowType,
    kNetWmWindowTypeDialog,
    kNetWmPid,
    kClipboard,
    kTargets,
    kTarvelSelection, // where the text to paste is put for us
    kAtomCount,
};

struct TopWindow {
    HWND handle; // 0: the slot is free
    uint32_t id; // the X window
    Canvas canvas;
};

class X11FrontEnd final : public FrontEnd {
  public:
    bool Open();

    const Metrics& GetMetrics() override;
    int TextWidth(const char* text, int length) override;
    void Clip(const RECT& rect) override;
    void Fill(const RECT& rect, Shade shade) override;
    void Bevel(const RECT& rect, Edge edge) override;
    void Outline(const RECT& rect, Shade shade) override;
    void Text(int x, int y, const char* text, int length, Shade shade, int underline) override;
    void FocusMark(const RECT& rect) override;
    void CheckMark(const RECT& rect, bool checked, bool enabled) override;
    void DrawIcon(int x, int y, Icon icon) override;
    void Caret(int x, int y, int height) override;
    void Present() override;
    void SetPointer(Pointer pointer) override;
    void PumpInput(bool wait) override;

    void DialogStarted(HWND dialog) override { AddWindow(dialog, 0); }
    void DialogEnded(HWND dialog) override { RemoveWindow(dialog); }
    void BoxStarted(HWND box, HWND owner, const char*, const char*, UINT) override {
        AddWindow(box, owner);
    }
    void BoxEnded(HWND box, int) override { RemoveWindow(box); }
    void TextChanged(HWND window) override;
    void Finish(int) override;
    void OfferText(const char* text, int length, bool primary) override;
    int TakeText(char* buffer, int size, bool primary) override;

  private:
    // x11_windows.cpp
    void AddWindow(HWND window, HWND owner);
    void RemoveWindow(HWND window);
    void SetTitle(const TopWindow& window);
    void SetHints(const TopWindow& window, HWND owner, int x, int y);
    TopWindow* WindowOf(HWND handle);
    TopWindow* WindowWithId(uint32_t id);
    // The window system's coordinates of a window's picture origin.
    POINT Origin(const TopWindow& window) const;

    // x11_frontend.cpp
    bool SetUpInks();
    void SetUpCursors();
    // The server's font for what the built-in glyphs lack (fontGlyph), where it has one.
    void SetUpFont();
    void ReadScale();
    // monitor_: the monitor that holds the pointer, else the whole screen.
    void FindMonitor();
    Box Local(const RECT& rect) const;
    // Shows or hides the caret as it is now to be seen.
    void ShowCaret();
    // Milliseconds until the caret blinks next, -1 when it does not blink.
    int BlinkWait();
    // The caret's next phase, when it is due.
    void Blink();
    // Sends the part box of window's picture, the caret drawn in.
    void Send(TopWindow* window, Box box);

    // x11_selections.cpp
    uint32_t SelectionAtom(bool primary) const;
    void AnswerSelectionRequest(const uint8_t* request);
    void SelectionLost(uint32_t selection);

    // x11_input.cpp
    // Handles one event; true when it delivered input to the window system.
    bool HandleEvent(const uint8_t* event);
    bool DeliverPointer(const uint8_t* event, MouseAction action);

    ScreenInfo screen_ = {};
    Box monitor_ = {}; // where a dialog is centred
    Metrics metrics_ = {};
    int scale_ = 1;
    bool managed_ = false; // a window manager draws the title bars
    uint32_t atoms_[kAtomCount] = {};
    uint8_t pixelBytes_[kInkCount][4] = {}; // each ink as the server's image bytes
    uint32_t facePixel_ = 0;
    uint32_t gc_ = 0;
    uint32_t cursors_[2] = {}; // by Pointer
    Pointer pointer_ = kPointerArrow;
    uint32_t lastLook_ = 0; // when a poll last looked at the socket, in milliseconds
    TopWindow windows_[kMaxWindows] = {};
    TopWindow* current_ = nullptr; // the window being painted, null when none
    // The caret as painted and as last shown (null: not shown), in picture pixels. It blinks,
    // kBlinkMs on and as long off, while its window has the keyboard (focusId_).
    TopWindow* caretWindow_ = nullptr;
    Box caret_ = {};
    TopWindow* shownCaretWindow_ = nullptr;
    Box shownCaret_ = {};
    bool caretOn_ = false;
    uint32_t caretSince_ = 0; // when the caret last moved or blinked, in milliseconds
    uint32_t focusId_ = 0;    // the X window that has the keyboard, 0 for none of ours
    uint32_t inputTime_ = 0;  // the server's time of the latest key or button event
    // What the field offered, by clipboard (0) and primary selection (1); owner 0 when another
    // program's text is the selection now.
    struct Offer {
        uint32_t owner;
        int length;
        char text[1024];
    };
    Offer offers_[2] = {};
};

} // namespace win::frontend::x11
