// The window system's own records: windows, their classes and the helpers the classes share.
// Private to platform/posix/user.
#pragma once

#include "platform/frontend/frontend.h"
#include "platform/user.h"

namespace win::user {

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

enum WindowClass : uint8_t { kClassDialog, kClassButton, kClassEdit, kClassStatic };

struct Window {
    HWND handle; // 0: the slot is free
    HWND parent; // children only
    HWND owner;  // top-level windows only
    HWND firstChild;
    HWND next; // next sibling; for top-level windows the next one up in Z order
    uint8_t klass;
    bool invalid; // needs WM_PAINT
    int16_t id;
    DWORD style;
    RECT rect;  // children: in the parent's client area; top-level: on the screen
    char* text; // never null once created
    WNDPROC proc;

    // Dialogs.
    DLGPROC dialogProc;
    int16_t defId;
    int16_t result;
    bool ended;
    bool isBox;
    int16_t escapeResult; // boxes: what Escape answers, 0 where it does nothing
    HWND focusBefore;     // the focus to give back when the dialog ends

    // Buttons: checked state and the press in progress (by mouse or by space).
    bool checked;
    bool pressed;
    bool tracking; // the mouse holds the button down

    // Edit fields: byte offsets into text.
    uint16_t limit;
    uint16_t caret;
    uint16_t selStart, selEnd; // selEnd > selStart when text is selected
    uint16_t scroll;           // first byte shown
    uint8_t skipBytes;         // rest of a UTF-8 character that did not fit the limit

    // Statics with SS_ICON: the icon, as 1 + frontend::Icon.
    uint8_t icon;
};

// The window of handle, or null when it is not (or no longer) a window.
Window* Find(HWND handle);
// Marks the window as needing WM_PAINT. The queue looks for such windows only after a mark, so
// that a poll with nothing to paint costs no walk through the windows; a window that is shown
// is marked again, as one that was marked while hidden waits for that.
void MarkInvalid(Window* window);
// Whether a window may have been marked since the queue last found no shown window marked.
bool PaintsMayBePending();
void NoPaintsPending();
// Makes a window at x, y of size cx, cy in device units: for a child, its place in the parent's
// client area; for a top-level window, its client area on the screen, the frame and caption
// going around it. Returns 0 when no slot is left.
HWND Create(uint8_t klass, HWND parentOrOwner, int id, DWORD style, int x, int y, int cx, int cy,
            const char* text);
void Destroy(HWND handle);
// Replaces the text; tells the front end when it changed. Returns false without memory.
bool StoreText(Window* window, const char* text, int length);
HWND TopLevelOf(HWND window);
HWND FirstTopLevel();
// The client area on the screen.
RECT ScreenClientRect(HWND window);
// The rectangle of the window on the screen.
RECT ScreenRect(HWND window);
void Invalidate(HWND window);
bool IsVisibleOnScreen(HWND window);
bool IsEnabledForInput(HWND window);

// Mouse capture: mouse input goes to this window while it is set.
void SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();

// The front end, or null (then nothing is drawn).
frontend::FrontEnd* Screen();
const frontend::Metrics& Metrics();

// Painting: clips to the window (within its parent), tells the windows above to repaint and
// validates it. Returns the window's rectangle on the screen.
RECT BeginPaint(HWND window);

// Text layout. Lines are broken at '\n' and, when width > 0, between words so that each fits
// width; prefix turns '&' into the mnemonic mark. For each line, paints it at (x, y + line *
// lineHeight) aligned in width (centred when centre), when paint is true. Returns the number of
// lines and, in widest, the widest line's width.
int LayOutText(const char* text, int x, int y, int width, bool centre, bool prefix, bool paint,
               frontend::Shade shade, int* widest);
// text as it fits in at most lines lines of width: where it takes more, its longest word (a long
// file name) gives up characters from its middle for "...", so that both of its ends stay
// readable. Returns text itself where it fits or cannot be shortened, else fitted.
constexpr int kFitSize = 512;
const char* FitText(const char* text, int width, int lines, bool prefix, char (&fitted)[kFitSize]);
// The mnemonic character of a text (lower case), 0 when none.
int MnemonicOf(const char* text);
// Paints the 3D bevel or the plain outline around rect, as the look is; returns the inside.
RECT DrawEdge(RECT rect, frontend::Edge edge);
// Shows the caret of the focused edit field, or hides it; called just before a frame is shown.
void PlaceCaret();
// Sets the text as SetWindowText does (an edit field puts its caret at the start).
void SetText(HWND window, const char* text);

// Class procedures.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog manager's modal loop: runs until the dialog ends, then gives the owner back its
// input, destroys the dialog and tells the front end that the dialog or box has ended. Returns
// the result.
int RunModal(HWND dialog);
// Gives the focus to a control as the keyboard does (an edit field selects all its text).
void DialogFocus(HWND control);
// The focus has gone to control: where it is a dialog's, the default button's frame follows it,
// as in Windows dialogs (SetFocus calls it).
void FollowFocus(HWND control);
// Presses a button as a click does: a check box toggles, and the parent hears BN_CLICKED.
void ClickButton(HWND button);
// Dialog units to device units.
int DialogX(int units);
int DialogY(int units);

// The queue's side of the message loop: takes the next message, painting and asking the front
// end for input as needed. With wait false, returns false once nothing is left.
bool NextMessage(MSG* message, bool wait);
void NoteInputMessage(HWND top);

inline WORD LowWord(LPARAM value) {
    return static_cast<WORD>(value);
}
inline WORD HighWord(LPARAM value) {
    return static_cast<WORD>(static_cast<DWORD>(value) >> 16);
}
inline LPARAM MakeLong(int low, int high) {
    return static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(high)) << 16) |
                               static_cast<WORD>(low));
}

} // namespace win::user
