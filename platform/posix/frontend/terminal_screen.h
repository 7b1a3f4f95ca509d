// A grid of character cells drawn into and sent to the terminal as the difference from what it
// shows already. Colours are the 16 of the terminal's palette; where the terminal has none, only
// the cell flags (reverse, underline, bold, dim) reach it.
#pragma once

#include <cstdint>

#include "platform/posix/frontend/terminal_text.h"

namespace win::terminal {

// Palette indexes, in the terminal's order (8 and up are the bright forms).
enum Colour : uint8_t {
    kBlack = 0,
    kRed = 1,
    kGreen = 2,
    kYellow = 3,
    kBlue = 4,
    kMagenta = 5,
    kCyan = 6,
    kGrey = 7, // the terminal's "white": light grey on nearly every terminal
    kDarkGrey = 8,
    kBrightWhite = 15,
};

constexpr uint8_t kUnderline = 1;
constexpr uint8_t kBold = 2;
constexpr uint8_t kReverse = 4;
constexpr uint8_t kDim = 8;

struct Attribute {
    uint8_t foreground;
    uint8_t background;
    uint8_t flags;
};

// The second half of a double-width character.
constexpr uint32_t kWideTail = 0xFFFFFFFE;
// In an overlay: the cell beneath shows.
constexpr uint32_t kNoCell = 0xFFFFFFFD;

constexpr int kMarksPerCell = 2;

struct Cell {
    uint32_t character; // a Unicode code point, or kWideTail
    Attribute attribute;
    // Combining marks shown with the character, 0 for none; a third and later are dropped.
    uint32_t marks[kMarksPerCell] = {};
};

// A few cells in one row shown over the grid for one frame, without changing it.
struct Overlay {
    int column, row; // row < 0: none
    Cell cells[4];
};

// Whether the terminal shows colours and line-drawing characters, from the environment: no colour
// for TERM=dumb, NO_COLOR, or a TERM that names a monochrome terminal; line drawing when the
// character set is UTF-8.
struct TerminalTraits {
    bool colour;
    bool unicode;
};
TerminalTraits DetectTraits(const char* term, const char* noColor, const char* locale);

// The screen: the cells being drawn, and those the terminal shows.
class Screen {
  public:
    ~Screen();
    // Sets the size and blanks the grid; the next Present draws every cell. Without memory for
    // the grids the screen keeps its old size.
    void Resize(int columns, int rows);
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    bool colour() const { return colour_; }
    void SetColour(bool colour) { colour_ = colour; }
    // Whether the terminal takes UTF-8; without it only ASCII is ever sent.
    bool unicode() const { return unicode_; }
    void SetUnicode(bool unicode) { unicode_ = unicode; }

    // Drawing, clipped to the screen. Characters are put as shown (terminal_text.h).
    void Fill(int left, int top, int right, int bottom, uint32_t character, Attribute attribute);
    void Put(int column, int row, uint32_t character, Attribute attribute);
    // Adds a combining mark to the character at the cell (to the head of a wide one).
    void AddMark(int column, int row, uint32_t mark);
    // Writes UTF-8 text from column on, at most up to (not including) column limit, each character
    // as it is shown. Returns the column after the last cell written.
    int Text(int column, int row, const char* text, Attribute attribute, int limit);
    const Cell* At(int column, int row) const;

    // Where the terminal's cursor stands after Present; hidden when column < 0.
    void SetCaret(int column, int row) {
        caretColumn_ = column;
        caretRow_ = row;
    }
    // Forgets what the terminal shows, so that Present redraws everything.
    void Invalidate();
    // Sends the cells that differ from what the terminal shows (with the overlay over them), then
    // places the cursor.
    void Present(const Overlay& overlay = {0, -1, {}});

  private:
    void Emit(const char* bytes, int length);
    void EmitNumber(int number);
    void EmitMove(int column, int row);
    void EmitAttribute(Attribute attribute);
    void EmitCell(const Cell& cell);
    void Flush();

    int columns_ = 0;
    int rows_ = 0;
    Cell* back_ = nullptr;  // drawn
    Cell* front_ = nullptr; // shown
    bool colour_ = true;
    bool unicode_ = true;
    bool frontValid_ = false;
    int caretColumn_ = -1;
    int caretRow_ = -1;
    char output_[4096];
    int outputLength_ = 0;
};

} // namespace win::terminal
