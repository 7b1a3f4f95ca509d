// The front-end interface: what the window system needs from whatever shows its windows (a
// terminal, the desktop window, a script that tests drive), and what a front end may call back.
//
// On POSIX the window system (platform/posix/user) owns every window, the queue, the classes and
// the dialog manager; it paints by calling the primitives below and asks for input when it has
// nothing left to do. A front end only draws primitives and delivers raw input. It knows nothing
// of the program: it may look at windows through the ordinary USER calls of platform/user.h
// (GetWindowRect, GetDlgItem, GetWindowText, GetWindow, GetDlgCtrlID, ...) and the few queries at
// the end of this file, and it hears of boxes, dialogs and text changes through the
// notifications. On Windows the windows are real ones and only the script front end runs, hearing
// of boxes and dialogs through the same notifications.
//
// Coordinates are device units of the front end's own choosing (pixels, character cells), with the
// origin at the top left of the screen; rectangles are half-open (right and bottom excluded).
// Dialog units become device units through the base units: x * baseX / 4 and y * baseY / 8,
// rounded.
//
// Everything runs on the program's one thread. The window system calls the primitives only while
// it paints (between a Clip and the next Present) and calls PumpInput only with an empty queue.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace win::frontend {

// Colour roles; a front end maps each to what it can show.
enum Shade : uint8_t {
    kShadeFace,          // dialog and button background
    kShadeLight,         // the lit edge of a bevel
    kShadeShadow,        // the dark edge of a bevel
    kShadeWindow,        // the background of an edit field
    kShadeText,          // ordinary text
    kShadeGrayText,      // text of a disabled control
    kShadeSelection,     // background of selected text
    kShadeSelectionText, // selected text
    kShadeCaption,       // the caption bar of the active window
    kShadeCaptionText,   // its text
    kShadeFrame,         // plain outlines: window frames, buttons and fields in the plain look
};

enum Edge : uint8_t {
    kEdgeRaised,  // a button at rest, a 3D dialog face
    kEdgeSunken,  // a 3D edit field or check box
    kEdgePressed, // a button held down
};

enum Icon : uint8_t {
    kIconStop,     // MB_ICONHAND
    kIconQuestion, // MB_ICONQUESTION
};

enum Pointer : uint8_t {
    kPointerArrow,
    kPointerWait,
};

// Modifier bits, as reported with every input event.
constexpr uint8_t kShift = 0x01;
constexpr uint8_t kControl = 0x02;
constexpr uint8_t kAlt = 0x04;

struct Metrics {
    int16_t baseX, baseY;              // dialog base units: the average character cell
    int16_t screenWidth, screenHeight; // GetSystemMetrics(SM_CXSCREEN / SM_CYSCREEN)
    int16_t captionHeight;             // the caption bar of a window with WS_CAPTION
    int16_t frameWidth;                // each side of a top-level window's frame
    int16_t lineHeight;                // one line of text
    int16_t iconSize;                  // the square of a message-box icon
    int16_t checkSize;                 // the square of a check box
    int16_t bevelWidth;                // what a bevel or plain frame takes from each side
    int16_t captionInset;              // kept free at each end of a caption (the front end's boxes)
};

class FrontEnd {
  public:
    virtual const Metrics& GetMetrics() = 0;
    // Width in device units of length bytes of UTF-8 text: the sum of its characters' widths,
    // which the layout of a line adds up one character at a time.
    virtual int TextWidth(const char* text, int length) = 0;

    // --- Drawing: each call is clipped to the rectangle of the latest Clip. ---------------------
    virtual void Clip(const RECT& rect) = 0;
    virtual void Fill(const RECT& rect, Shade shade) = 0;
    // A 3D edge of bevelWidth inside rect; the inside is not filled.
    virtual void Bevel(const RECT& rect, Edge edge) = 0;
    // A plain outline of bevelWidth inside rect.
    virtual void Outline(const RECT& rect, Shade shade) = 0;
    // One line of text with its top left at (x, y); underline is the byte index inside text of the
    // character to underline (a mnemonic), -1 for none. The text carries no '&' markers.
    virtual void Text(int x, int y, const char* text, int length, Shade text_shade,
                      int underline) = 0;
    // The focus mark around rect (a dotted rectangle on a desktop).
    virtual void FocusMark(const RECT& rect) = 0;
    // A check box square of checkSize at rect, with a mark when checked.
    virtual void CheckMark(const RECT& rect, bool checked, bool enabled) = 0;
    virtual void DrawIcon(int x, int y, Icon icon) = 0;
    // The text caret of the focused edit field; height 0 hides it. Shown from the next Present.
    virtual void Caret(int x, int y, int height) = 0;
    // The frame painted since the last Present is complete; show it.
    virtual void Present() = 0;

    virtual void SetPointer(Pointer pointer) = 0;

    // --- Input -------------------------------------------------------------------------------
    // Called when the queue holds nothing and no window needs painting. With wait true (a modal
    // loop), deliver at least one event through the Deliver calls below before returning, blocking
    // as long as needed; with wait false (PeekMessage, the polls of a running operation), deliver
    // whatever is ready and return at once.
    virtual void PumpInput(bool wait) = 0;

    // --- Notifications (all optional) ---------------------------------------------------------
    // A dialog made from a template has run WM_INITDIALOG and has its focus / has ended (its handle
    // no longer names a window).
    virtual void DialogStarted(HWND) {}
    virtual void DialogEnded(HWND) {}
    // A message box is up (its window exists and has the focus) / has been answered.
    virtual void BoxStarted(HWND /*box*/, HWND /*owner*/, const char* /*text*/,
                            const char* /*title*/, UINT /*flags*/) {}
    virtual void BoxEnded(HWND /*box*/, int /*result*/) {}
    // A window's text has changed to a different text (SetWindowText, SetDlgItemText, typing into
    // an edit field).
    virtual void TextChanged(HWND) {}
    // WinExec is about to start a program / has tried to. A terminal gives the screen back first.
    virtual void BeforeExec(const char* /*commandLine*/) {}
    virtual void AfterExec(const char* /*commandLine*/, UINT /*result*/) {}
    // The program ends with code; restore whatever the front end changed.
    virtual void Finish(int /*code*/) {}

    // --- The clipboard (optional) --------------------------------------------------------------
    // length bytes of UTF-8 text for other programs to paste: copied (Ctrl+C, Ctrl+X) or, with
    // primary, selected (X11's primary selection, which the middle button pastes).
    virtual void OfferText(const char* /*text*/, int /*length*/, bool /*primary*/) {}
    // The text to paste, the clipboard's or with primary the selection's: at most size - 1 bytes
    // into buffer, terminated. Returns the length, 0 when there is none.
    virtual int TakeText(char* /*buffer*/, int /*size*/, bool /*primary*/) { return 0; }

    // --- For a front end that shows nothing (the command line) ----------------------------------
    // A message box is asked for: the button that the front end answers it with, and the box is
    // never made; 0 shows the box as usual.
    virtual int AnswerBox(HWND /*owner*/, const char* /*text*/, const char* /*title*/,
                          UINT /*flags*/) {
        return 0;
    }
    // Whether the windows are shown at all (on Windows, where they are the system's own).
    virtual bool ShowsWindows() { return true; }
    // The exit status for the program's code, which a front end may make stricter: a run that
    // the command line could not complete for want of an answer has failed.
    virtual int ExitStatus(int code) { return code; }

  protected:
    ~FrontEnd() = default;
};

// --- Raw input, called by a front end (normally from PumpInput) ---------------------------------
// time is in milliseconds on any steady clock; it tells a double click from two clicks. Input
// waits as it came and becomes messages only when the program takes it, so the window it reaches
// (the focus, the mouse capture, the window under the pointer) is the one of that moment.

// A key goes down or up. virtualKey is a VK_ code (letters and digits: their upper-case ASCII
// code); character is the Unicode character the key types with the modifiers given, 0 for none.
// A front end that only knows the character may pass virtualKey 0: the window system derives one.
void DeliverKey(int virtualKey, uint32_t character, bool down, uint8_t modifiers, DWORD time);

enum MouseAction : uint8_t {
    kMouseMove,
    kMouseLeftDown,
    kMouseLeftUp,
    kMouseRightDown,
    kMouseRightUp,
    kMouseMiddleDown, // pastes the selection into a field, as X11 programs do
};
void DeliverMouse(MouseAction action, int x, int y, uint8_t modifiers, DWORD time);

// The Close command of the top window (a window manager's close button, the system menu).
void DeliverClose();

// --- Queries for front ends ------------------------------------------------------------------
// The enabled top-level window that takes input: the latest modal box or dialog; 0 when none.
// (The keyboard focus is GetFocus; a window's place is GetWindowRect.)
HWND ActiveWindow();
// Why the latest file or folder that the program tried to write into could not be made or
// opened, in the system's words ("permission denied"), for a line of the command line's; 0 when
// it could, or when the system gave no reason worth saying. A box keeps the program's own text.
const char* CreateFailureReason();

// --- Installing a front end --------------------------------------------------------------------
// The task start-up installs one front end before WinMain; 0 removes it (nothing is shown, the
// queue gets no input, and a modal loop that would wait ends its window as Close would, or with
// its default button where Close does nothing).
void Install(FrontEnd* frontEnd);
FrontEnd* Installed();

// The script front end: steps from $TARVEL_SFX_SCRIPT, transcript to $TARVEL_SFX_TRANSCRIPT.
FrontEnd* OpenScriptFrontEnd();
// The desktop window on the X display that DISPLAY names, or 0 when there is none or it refuses
// the program.
FrontEnd* OpenX11FrontEnd();
// The terminal front end on standard input and output, or 0 when it cannot run there.
FrontEnd* OpenTerminalFrontEnd();
// The command line front end, for a program started with arguments: name as the program was
// started, then its count words (UTF-8, or ANSI on Windows). It reads the options; --help,
// --version and a wrong option are answered at once, with 0 returned and the exit status in
// status. Otherwise it drives the dialog as the options say, showing nothing and turning every
// box into a line, or leaves WinMain a listing or a test (RequestedWork).
FrontEnd* OpenCommandLineFrontEnd(const char* name, int count, char* const* words, int* status);

} // namespace win::frontend
