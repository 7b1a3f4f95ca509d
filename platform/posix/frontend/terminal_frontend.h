// The terminal front end's parts: the cell renderer (terminal_render.cpp) and the input and
// notifications (terminal_frontend.cpp). Private to these two files.
//
// Device units: a cell is kCellWidth units wide and kCellHeight units tall. The base units make a
// dialog unit 0.3 of a column and an eighth of a row, so that template layouts keep their shape in
// a monospaced grid (a proportional 8-point font fits more letters in a dialog unit than a
// terminal does). A rectangle covers the cells whose centres lie inside it; something smaller than
// a cell (a bevel edge, a check box square, a button two rows high whose text sits on one) is drawn
// in the cell row of its own centre, so every control reads as one row.
#pragma once

#include "platform/frontend/frontend.h"
#include "platform/posix/frontend/terminal_input.h"
#include "platform/posix/frontend/terminal_screen.h"
#include "platform/user.h"

namespace win::frontend::terminal_parts {

constexpr int kCellWidth = 5;
constexpr int kCellHeight = 40;
constexpr int kFrame = 5; // one column at the sides; within a row's rounding at top and bottom
constexpr int kMaxTopWindows = 8;

int FloorDivide(int value, int divisor);

struct CellRect {
    int left, top, right, bottom;
};

class TerminalFrontEnd final : public FrontEnd {
  public:
    bool Open();

    const Metrics& GetMetrics() override { return metrics_; }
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
    void SetPointer(Pointer pointer) override { busy_ = pointer == kPointerWait; }
    void PumpInput(bool wait) override;

    void DialogStarted(HWND dialog) override { AddTopWindow(dialog, true); }
    void DialogEnded(HWND dialog) override { RemoveTopWindow(dialog); }
    // A box whose buttons hold no Cancel or OK cannot be closed (as on the desktop, where its
    // Close command is greyed).
    void BoxStarted(HWND box, HWND, const char*, const char*, UINT flags) override {
        UINT buttons = flags & MB_TYPEMASK;
        AddTopWindow(box, buttons != MB_YESNO && buttons != MB_ABORTRETRYIGNORE);
    }
    void BoxEnded(HWND box, int) override { RemoveTopWindow(box); }
    void BeforeExec(const char*) override;
    void Finish(int) override;

    // The size of the terminal, with the screen cleared to the desktop.
    void SetSize();
    // Clears the screen to the desktop and has every window painted again.
    void RepaintAll();
    // Puts a top-level window on the cell grid, centred on the screen first when asked.
    void Place(HWND window, bool centre);
    void AddTopWindow(HWND window, bool closable);
    void RemoveTopWindow(HWND window);
    // True when (column, row) is the close box of the window that takes input.
    bool CloseBoxAt(int column, int row);
    // The terminal is too small for the windows: they are not shown and take no input.
    bool TooSmall() const { return tooSmall_; }

  private:
    int ActiveCaption(int* closeColumn, bool* closable);
    void NeededSize(int* columns, int* rows);
    void ShowTooSmall(int columns, int rows);
    bool Visible(int column, int row) const {
        return column >= clip_.left && column < clip_.right && row >= clip_.top &&
               row < clip_.bottom;
    }
    // Text and lines take the background of the cells they land on.
    void PutKeep(int column, int row, uint32_t character, uint8_t foreground, uint8_t addFlags);
    void Put(int column, int row, uint32_t character, terminal::Attribute attribute) {
        if (Visible(column, row)) screen_.Put(column, row, character, attribute);
    }
    terminal::Attribute FillAttribute(Shade shade) const;
    void Line(const CellRect& cells, uint8_t topLeft, uint8_t bottomRight);
    void DeliverEvent(const terminal::InputEvent& event, uint32_t time);
    int TakeText(char* buffer, int size, bool primary) override;
    bool ReadMore(int timeoutMs);

    terminal::Screen screen_;
    terminal::TerminalTraits traits_ = {};
    Metrics metrics_ = {};
    CellRect clip_ = {};
    int caretColumn_ = -1;
    int caretRow_ = -1;
    bool busy_ = false;
    bool screenGivenAway_ = false; // left for a started program; taken back when there is a window
    bool tooSmall_ = false;        // the one-line notice stands in place of the windows
    // A bracketed paste: its text as it comes, then taken by the field that the Ctrl+V delivered
    // at its end reaches.
    bool pasting_ = false;
    int pastedLength_ = 0;
    char pasted_[1024];
    int tooSmallColumns_ = 0; // the size the notice was written for
    int tooSmallRows_ = 0;
    HWND topWindows_[kMaxTopWindows] = {};
    bool closable_[kMaxTopWindows] = {};
    int topWindowCount_ = 0;
    bool swallowRelease_ = false;
    char pending_[256];
    size_t pendingLength_ = 0;
};

} // namespace win::frontend::terminal_parts
