// The cell renderer: the window system's drawing primitives in character cells, the close box
// and busy mark on the caption, and top-level windows kept on the cell grid.
#include "platform/posix/frontend/terminal_frontend.h"

#include "platform/common/utf8.h"
#include "platform/kernel.h"
#include "platform/posix/frontend/terminal_mode.h"
#include "platform/user.h"

namespace win::frontend::terminal_parts {

using terminal::Attribute;
using terminal::Cell;

namespace {

int CellColumn(int x) {
    return FloorDivide(x + kCellWidth / 2, kCellWidth);
}
int CellRow(int y) {
    return FloorDivide(y + kCellHeight / 2, kCellHeight);
}

// The cells a rectangle covers: those whose centres lie inside it; one row or column at its centre
// when it covers no cell centre.
CellRect ToCells(const RECT& rect) {
    CellRect cells = {CellColumn(rect.left), CellRow(rect.top), CellColumn(rect.right),
                      CellRow(rect.bottom)};
    if (cells.right <= cells.left && rect.right > rect.left) {
        cells.left = FloorDivide((rect.left + rect.right) / 2, kCellWidth);
        cells.right = cells.left + 1;
    }
    if (cells.bottom <= cells.top && rect.bottom > rect.top) {
        cells.top = FloorDivide((rect.top + rect.bottom) / 2, kCellHeight);
        cells.bottom = cells.top + 1;
    }
    return cells;
}

// The row in which a short rectangle (at most two rows) is drawn: the one of its centre.
int CentreRow(const RECT& rect) {
    return FloorDivide((rect.top + rect.bottom) / 2, kCellHeight);
}

// A rectangle that spans two rows without being two rows high (an edit field, a push button) is
// drawn in the row of its centre only, where its text is.
bool IsOneRow(const RECT& rect, const CellRect& cells) {
    return cells.bottom - cells.top <= 1 ||
           (cells.bottom - cells.top == 2 && rect.bottom - rect.top < 2 * kCellHeight);
}

// The colour of each shade; FillAttribute says what stands for them without colour.
constexpr uint8_t kShadeColour[] = {
    terminal::kGrey,        // face
    terminal::kBrightWhite, // light
    terminal::kDarkGrey,    // shadow
    terminal::kBrightWhite, // window
    terminal::kBlack,       // text
    terminal::kDarkGrey,    // gray text
    terminal::kBlue,        // selection
    terminal::kBrightWhite, // selection text
    terminal::kBlue,        // caption
    terminal::kBrightWhite, // caption text
    terminal::kBlack,       // frame
};
static_assert(sizeof kShadeColour == kShadeFrame + 1, "one colour per shade");
constexpr uint8_t kDesktop = terminal::kCyan;

// Box-drawing characters: corners top left, top right, bottom left, bottom right, then horizontal
// and vertical lines.
constexpr uint32_t kUnicodeBox[] = {0x250C, 0x2510, 0x2514, 0x2518, 0x2500, 0x2502};
constexpr uint32_t kAsciiBox[] = {'+', '+', '+', '+', '-', '|'};
constexpr uint32_t kLeftHalf = 0x258C;  // ▌
constexpr uint32_t kRightHalf = 0x2590; // ▐

} // namespace

int FloorDivide(int value, int divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

void TerminalFrontEnd::Clip(const RECT& rect) {
    clip_ = ToCells(rect);
}

int TerminalFrontEnd::TextWidth(const char* text, int length) {
    const char* end = text + length;
    int cells = 0;
    while (text < end)
        cells += terminal::CellWidth(terminal::ShownCharacter(utf8::Decode(text), traits_.unicode));
    return cells * kCellWidth;
}

Attribute TerminalFrontEnd::FillAttribute(Shade shade) const {
    uint8_t background = kShadeColour[shade];
    uint8_t flags = 0;
    if (!traits_.colour) {
        // Without colour: selections and the caption in reverse, an edit field underlined.
        if (shade == kShadeSelection || shade == kShadeCaption) flags = terminal::kReverse;
        if (shade == kShadeWindow) flags = terminal::kUnderline;
    }
    uint8_t foreground = background == terminal::kBlue || background == terminal::kBlack ||
                                 background == terminal::kDarkGrey
                             ? terminal::kBrightWhite
                             : terminal::kBlack;
    return {foreground, background, flags};
}

void TerminalFrontEnd::PutKeep(int column, int row, uint32_t character, uint8_t foreground,
                               uint8_t addFlags) {
    const Cell* under = screen_.At(column, row);
    if (under == nullptr || !Visible(column, row)) return;
    Attribute attribute = under->attribute;
    attribute.foreground = foreground;
    attribute.flags |= addFlags;
    screen_.Put(column, row, character, attribute);
}

void TerminalFrontEnd::Fill(const RECT& rect, Shade shade) {
    CellRect cells = ToCells(rect);
    if (IsOneRow(rect, cells)) cells.top = CentreRow(rect), cells.bottom = cells.top + 1;
    Attribute attribute = FillAttribute(shade);
    for (int row = cells.top; row < cells.bottom; ++row) {
        for (int column = cells.left; column < cells.right; ++column) {
            Put(column, row, ' ', attribute);
        }
    }
}

// A frame of box-drawing lines on the border cells: the top and left in one colour, the bottom
// and right in the other, as light falls on a bevel.
void TerminalFrontEnd::Line(const CellRect& cells, uint8_t topLeft, uint8_t bottomRight) {
    const uint32_t* box = traits_.unicode ? kUnicodeBox : kAsciiBox;
    int right = cells.right - 1;
    int bottom = cells.bottom - 1;
    for (int column = cells.left + 1; column < right; ++column) {
        PutKeep(column, cells.top, box[4], topLeft, 0);
        PutKeep(column, bottom, box[4], bottomRight, 0);
    }
    for (int row = cells.top + 1; row < bottom; ++row) {
        PutKeep(cells.left, row, box[5], topLeft, 0);
        PutKeep(right, row, box[5], bottomRight, 0);
    }
    PutKeep(cells.left, cells.top, box[0], topLeft, 0);
    PutKeep(right, cells.top, box[1], topLeft, 0);
    PutKeep(cells.left, bottom, box[2], bottomRight, 0);
    PutKeep(right, bottom, box[3], bottomRight, 0);
}

void TerminalFrontEnd::Bevel(const RECT& rect, Edge edge) {
    CellRect cells = ToCells(rect);
    uint8_t light = kShadeColour[kShadeLight];
    uint8_t shadow = kShadeColour[kShadeShadow];
    uint8_t topLeft = edge == kEdgeRaised ? light : shadow;
    uint8_t bottomRight = edge == kEdgeRaised ? shadow : light;
    if (!IsOneRow(rect, cells)) {
        Line(cells, topLeft, bottomRight);
        return;
    }
    // One row: half blocks at both ends, lit on one side and shaded on the other; brackets where
    // the terminal has no such blocks or no colour to light them.
    int row = CentreRow(rect);
    bool blocks = traits_.unicode && traits_.colour;
    PutKeep(cells.left, row, blocks ? kRightHalf : '[', topLeft, 0);
    PutKeep(cells.right - 1, row, blocks ? kLeftHalf : ']', bottomRight, 0);
}

void TerminalFrontEnd::Outline(const RECT& rect, Shade shade) {
    CellRect cells = ToCells(rect);
    uint8_t colour = kShadeColour[shade];
    if (!IsOneRow(rect, cells)) {
        Line(cells, colour, colour);
        return;
    }
    int row = CentreRow(rect);
    PutKeep(cells.left, row, '[', colour, 0);
    PutKeep(cells.right - 1, row, ']', colour, 0);
}

void TerminalFrontEnd::Text(int x, int y, const char* text, int length, Shade shade,
                            int underline) {
    int row = CellRow(y);
    int column = CellColumn(x);
    const int firstColumn = column;
    const char* start = text;
    const char* end = text + length;
    uint8_t flags = 0;
    if (!traits_.colour && shade == kShadeGrayText) flags = terminal::kDim;
    if (shade == kShadeCaptionText) flags = terminal::kBold;
    while (text < end) {
        bool mnemonic = text - start == underline;
        uint32_t c = terminal::ShownCharacter(utf8::Decode(text), traits_.unicode);
        int width = terminal::CellWidth(c);
        if (width == 0) {
            // A mark joins the character before it, where that was drawn here.
            if (column > firstColumn && Visible(column - 1, row))
                screen_.AddMark(column - 1, row, c);
            continue;
        }
        uint8_t cellFlags = flags | (mnemonic ? terminal::kUnderline : 0);
        PutKeep(column, row, c, kShadeColour[shade], cellFlags);
        if (width == 2)
            PutKeep(column + 1, row, terminal::kWideTail, kShadeColour[shade], cellFlags);
        column += width;
    }
}

// Reverse video, turned over at every call as the desktop's dotted focus rectangle is.
void TerminalFrontEnd::FocusMark(const RECT& rect) {
    CellRect cells = ToCells(rect);
    if (IsOneRow(rect, cells)) cells.top = CentreRow(rect), cells.bottom = cells.top + 1;
    for (int row = cells.top; row < cells.bottom; ++row) {
        for (int column = cells.left; column < cells.right; ++column) {
            const Cell* cell = screen_.At(column, row);
            if (cell == nullptr || !Visible(column, row)) continue;
            Attribute attribute = cell->attribute;
            attribute.flags ^= terminal::kReverse;
            screen_.Put(column, row, cell->character, attribute);
        }
    }
}

void TerminalFrontEnd::CheckMark(const RECT& rect, bool checked, bool enabled) {
    CellRect cells = ToCells(rect);
    int row = CentreRow(rect);
    uint8_t colour = kShadeColour[enabled ? kShadeText : kShadeGrayText];
    uint8_t flags = enabled || traits_.colour ? 0 : terminal::kDim;
    Attribute box = FillAttribute(kShadeWindow);
    box.foreground = colour;
    box.flags |= flags;
    const char* mark = checked ? "[X]" : "[ ]";
    for (int i = 0; i < 3; ++i)
        Put(cells.left + i, row, static_cast<uint8_t>(mark[i]), box);
}

void TerminalFrontEnd::DrawIcon(int x, int y, Icon icon) {
    int row = FloorDivide(y + metrics_.iconSize / 2, kCellHeight);
    int column = CellColumn(x);
    Attribute badge = {terminal::kBrightWhite,
                       icon == kIconStop ? uint8_t{terminal::kRed} : uint8_t{terminal::kBlue},
                       terminal::kBold};
    if (!traits_.colour) badge.flags |= terminal::kReverse;
    uint32_t glyph = icon == kIconQuestion ? '?' : traits_.unicode ? 0x2716 : 'X'; // ✖
    Put(column, row, ' ', badge);
    Put(column + 1, row, glyph, badge);
    Put(column + 2, row, ' ', badge);
}

void TerminalFrontEnd::Caret(int x, int y, int height) {
    if (height <= 0) {
        caretColumn_ = caretRow_ = -1;
        return;
    }
    caretColumn_ = CellColumn(x);
    caretRow_ = FloorDivide(y + height / 2, kCellHeight);
}

// The caption row of the window that takes input, and the column where its close box starts;
// -1 when it has no caption. closable says whether it has a close box.
int TerminalFrontEnd::ActiveCaption(int* closeColumn, bool* closable) {
    HWND active = ActiveWindow();
    if (active == 0) return -1;
    DWORD style = static_cast<DWORD>(GetWindowLong(active, GWL_STYLE));
    if ((style & WS_CAPTION) != WS_CAPTION) return -1;
    *closable = (style & WS_SYSMENU) != 0;
    for (int i = 0; i < topWindowCount_; ++i) {
        if (topWindows_[i] == active) *closable = *closable && closable_[i];
    }
    RECT rect;
    GetWindowRect(active, &rect);
    *closeColumn = CellColumn(rect.right - kFrame) - 4;
    return FloorDivide(rect.top + kFrame + kCellHeight / 2, kCellHeight);
}

bool TerminalFrontEnd::CloseBoxAt(int column, int row) {
    int closeColumn;
    bool closable;
    int captionRow = ActiveCaption(&closeColumn, &closable);
    return closable && row == captionRow && column >= closeColumn && column < closeColumn + 3;
}

// The smallest terminal that shows every top-level window whole: each is centred on its own, and
// its frame's top row may go (Place).
void TerminalFrontEnd::NeededSize(int* columns, int* rows) {
    *columns = *rows = 0;
    for (int i = 0; i < topWindowCount_; ++i) {
        if (!IsWindow(topWindows_[i])) continue;
        RECT rect;
        GetWindowRect(topWindows_[i], &rect);
        CellRect cells = ToCells(rect);
        if (cells.right - cells.left > *columns) *columns = cells.right - cells.left;
        if (cells.bottom - cells.top - 1 > *rows) *rows = cells.bottom - cells.top - 1;
    }
}

// In place of windows that would be cut: one line that says how large the terminal must be.
void TerminalFrontEnd::ShowTooSmall(int columns, int rows) {
    char line[128];
    // The platform's wsprintf, as everywhere in the program: the C library's printf is not linked.
    int length = wsprintfn(line, sizeof line,
                           "\x1b[0m\x1b[H\x1b[2JThe dialog needs a %d x %d terminal; this one is "
                           "%d x %d.",
                           columns, rows, screen_.columns(), screen_.rows());
    terminal::WriteTerminal(line, static_cast<unsigned long>(length));
    screen_.Invalidate(); // the grid no longer says what the terminal shows
}

void TerminalFrontEnd::Present() {
    if (screenGivenAway_) {
        // A started program has the terminal; take it back only for a window still to be shown.
        if (ActiveWindow() == 0) return;
        screenGivenAway_ = false;
        terminal::EnterTerminalMode();
        screen_.Invalidate();
    }
    int columns, rows;
    NeededSize(&columns, &rows);
    bool tooSmall = columns > screen_.columns() || rows > screen_.rows();
    if (tooSmall) {
        // Written once for each size the terminal takes.
        if (!tooSmall_ || tooSmallColumns_ != screen_.columns() || tooSmallRows_ != screen_.rows())
            ShowTooSmall(columns, rows);
        tooSmall_ = true;
        tooSmallColumns_ = screen_.columns();
        tooSmallRows_ = screen_.rows();
        return;
    }
    tooSmall_ = false;
    // The close box and the busy mark belong to the front end, not to the window: they are put on
    // the caption for this frame only, so the cells beneath stay as the window system drew them.
    int closeColumn = 0;
    bool closable = false;
    int captionRow = ActiveCaption(&closeColumn, &closable);
    Attribute caption = FillAttribute(kShadeCaption);
    caption.flags |= terminal::kBold;
    Attribute box = FillAttribute(kShadeFace);
    terminal::Overlay overlay = {closeColumn - 1, captionRow, {}};
    overlay.cells[0] = busy_ ? Cell{traits_.unicode ? 0x29D7u : '*', caption} // ⧗
                             : Cell{terminal::kNoCell, {}};
    for (int i = 1; i < 4; ++i)
        overlay.cells[i] = Cell{closable ? "[x]"[i - 1] : terminal::kNoCell, box};
    if (closable && traits_.unicode) overlay.cells[2].character = 0x00D7; // ×
    screen_.SetCaret(caretColumn_, caretRow_);
    screen_.Present(overlay);
}

void TerminalFrontEnd::AddTopWindow(HWND window, bool closable) {
    if (topWindowCount_ < kMaxTopWindows) {
        closable_[topWindowCount_] = closable;
        topWindows_[topWindowCount_++] = window;
    }
    Place(window, false);
}

void TerminalFrontEnd::RemoveTopWindow(HWND window) {
    for (int i = 0; i < topWindowCount_; ++i) {
        if (topWindows_[i] != window) continue;
        for (int j = i + 1; j < topWindowCount_; ++j) {
            topWindows_[j - 1] = topWindows_[j];
            closable_[j - 1] = closable_[j];
        }
        --topWindowCount_;
        break;
    }
    RepaintAll(); // the desktop beneath the window shows again
}

// On the grid a window's frame takes a column at each side; its top edge lies kFrame + 10 units
// into a row, so the frame also takes the row above the caption and the row below the client area,
// and a template's bottom line (the status line, 100 of 114 dialog units down) stays inside.
void TerminalFrontEnd::Place(HWND window, bool centre) {
    RECT rect;
    GetWindowRect(window, &rect);
    int x = rect.left;
    int y = rect.top;
    if (centre) {
        x = (metrics_.screenWidth - (rect.right - rect.left)) / 2;
        y = (metrics_.screenHeight - (rect.bottom - rect.top)) / 2;
    }
    x = FloorDivide(x + kCellWidth / 2, kCellWidth) * kCellWidth;
    constexpr int kTopInRow = kFrame + 10;
    y = FloorDivide(y - kTopInRow + kCellHeight / 2, kCellHeight) * kCellHeight + kTopInRow;
    if (y < kTopInRow - kCellHeight)
        y = kTopInRow - kCellHeight; // the frame row may go, not the caption
    if (x < 0) x = 0;
    if (x != rect.left || y != rect.top) {
        SetWindowPos(window, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Drawn anew: everything a window does not cover is desktop.
void TerminalFrontEnd::RepaintAll() {
    screen_.Fill(0, 0, screen_.columns(), screen_.rows(), ' ', {terminal::kBlack, kDesktop, 0});
    for (int i = 0; i < topWindowCount_; ++i) {
        HWND window = topWindows_[i];
        if (!IsWindow(window)) continue;
        InvalidateRect(window, nullptr, TRUE);
        for (HWND child = GetWindow(window, GW_CHILD); child != 0;
             child = GetWindow(child, GW_HWNDNEXT)) {
            InvalidateRect(child, nullptr, TRUE);
        }
    }
}

} // namespace win::frontend::terminal_parts
