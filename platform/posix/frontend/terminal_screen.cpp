// The cell grid and its diffed output: only changed cells are sent, with a cursor move where the
// next changed cell does not follow the last one written, and attributes only when they change.
#include "platform/posix/frontend/terminal_screen.h"

#include <cstdlib>
#include <cstring>

#include "platform/common/utf8.h"
#include "platform/posix/frontend/terminal_mode.h"

namespace win::terminal {

namespace {

bool Contains(const char* text, const char* part) {
    return text != nullptr && strstr(text, part) != nullptr;
}

// Whether the locale's character set is UTF-8: "utf-8" or "utf8" in any case, as in "C.UTF-8"
// or "en_US.utf8".
bool NamesUtf8(const char* locale) {
    for (; locale != nullptr && *locale != '\0'; ++locale) {
        if ((locale[0] | 0x20) != 'u' || (locale[1] | 0x20) != 't' || (locale[2] | 0x20) != 'f')
            continue;
        const char* rest = locale[3] == '-' ? locale + 4 : locale + 3;
        if (rest[0] == '8') return true;
    }
    return false;
}

bool SameAttribute(Attribute a, Attribute b) {
    return a.foreground == b.foreground && a.background == b.background && a.flags == b.flags;
}

bool SameCell(const Cell& a, const Cell& b) {
    return a.character == b.character && SameAttribute(a.attribute, b.attribute) &&
           a.marks[0] == b.marks[0] && a.marks[1] == b.marks[1];
}

constexpr Attribute kPlain = {kGrey, kBlack, 0};

} // namespace

TerminalTraits DetectTraits(const char* term, const char* noColor, const char* locale) {
    TerminalTraits traits;
    // Without colour: no TERM, "dumb", the DEC family ("vt100", "vt220") and monochrome entries
    // ("xterm-mono", "...-m"), unless the name promises colour ("vt220-color").
    traits.colour =
        term != nullptr && *term != 0 && strcmp(term, "dumb") != 0 &&
        ((strncmp(term, "vt", 2) != 0 && !Contains(term, "-m")) || Contains(term, "color"));
    if (noColor != nullptr && *noColor != 0) traits.colour = false;
    traits.unicode = NamesUtf8(locale);
    return traits;
}

Screen::~Screen() {
    free(back_);
    free(front_);
}

void Screen::Resize(int columns, int rows) {
    columns = columns > 0 ? columns : 1;
    rows = rows > 0 ? rows : 1;
    size_t bytes = sizeof(Cell) * static_cast<size_t>(columns) * static_cast<size_t>(rows);
    Cell* back = static_cast<Cell*>(malloc(bytes));
    Cell* front = static_cast<Cell*>(malloc(bytes));
    if (back == nullptr || front == nullptr) {
        free(back);
        free(front);
        return;
    }
    free(back_);
    free(front_);
    back_ = back;
    front_ = front;
    columns_ = columns;
    rows_ = rows;
    for (int i = 0; i < columns * rows; ++i)
        back_[i] = Cell{' ', kPlain, {}};
    Invalidate();
}

void Screen::Invalidate() {
    frontValid_ = false;
}

const Cell* Screen::At(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return nullptr;
    return &back_[row * columns_ + column];
}

void Screen::Put(int column, int row, uint32_t character, Attribute attribute) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
    Cell* cell = &back_[row * columns_ + column];
    // Overwriting either half of a wide character leaves a blank in the other half.
    if (cell->character == kWideTail && column > 0) cell[-1].character = ' ';
    if (column + 1 < columns_ && cell[1].character == kWideTail &&
        CellWidth(cell->character) == 2) {
        cell[1].character = ' ';
    }
    cell->character = character;
    cell->attribute = attribute;
    cell->marks[0] = cell->marks[1] = 0;
}

void Screen::AddMark(int column, int row, uint32_t mark) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
    Cell* cell = &back_[row * columns_ + column];
    if (cell->character == kWideTail && column > 0) --cell;
    for (uint32_t& slot : cell->marks) {
        if (slot == 0) {
            slot = mark;
            return;
        }
    }
}

void Screen::Fill(int left, int top, int right, int bottom, uint32_t character,
                  Attribute attribute) {
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column)
            Put(column, row, character, attribute);
    }
}

int Screen::Text(int column, int row, const char* text, Attribute attribute, int limit) {
    if (limit > columns_) limit = columns_;
    int start = column;
    while (*text != 0 && column < limit) {
        uint32_t c = ShownCharacter(utf8::Decode(text), unicode_);
        int width = CellWidth(c);
        if (width == 0) {
            // A mark joins the character before it; one with nothing before it in the text is
            // left out.
            if (column > start) AddMark(column - 1, row, c);
            continue;
        }
        if (width == 2) {
            if (column + 1 >= limit) break; // does not fit: left out rather than cut in half
            Put(column, row, c, attribute);
            Put(column + 1, row, kWideTail, attribute);
            column += 2;
        } else {
            Put(column, row, c, attribute);
            ++column;
        }
    }
    return column;
}

void Screen::Emit(const char* bytes, int length) {
    if (outputLength_ + length > static_cast<int>(sizeof output_)) Flush();
    memcpy(output_ + outputLength_, bytes, static_cast<size_t>(length));
    outputLength_ += length;
}

void Screen::EmitNumber(int number) {
    char digits[12];
    int length = 0;
    do {
        digits[sizeof digits - 1 - length++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    Emit(digits + sizeof digits - length, length);
}

void Screen::EmitMove(int column, int row) {
    Emit("\x1b[", 2);
    EmitNumber(row + 1);
    Emit(";", 1);
    EmitNumber(column + 1);
    Emit("H", 1);
}

void Screen::EmitAttribute(Attribute attribute) {
    Emit("\x1b[0", 3);
    static constexpr char kFlagCodes[] = {'4', '1', '7', '2'}; // underline, bold, reverse, dim
    for (int bit = 0; bit < 4; ++bit) {
        if (attribute.flags & (1 << bit)) {
            char code[2] = {';', kFlagCodes[bit]};
            Emit(code, 2);
        }
    }
    if (colour_) {
        int foreground = attribute.foreground & 15;
        int background = attribute.background & 15;
        Emit(";", 1);
        EmitNumber(foreground < 8 ? 30 + foreground : 90 + foreground - 8);
        Emit(";", 1);
        EmitNumber(background < 8 ? 40 + background : 100 + background - 8);
    }
    Emit("m", 1);
}

// The character and its marks. Without UTF-8 every character put is ASCII already (ShownCharacter,
// and the renderer's ASCII frames), so UTF-8 is what leaves either way.
void Screen::EmitCell(const Cell& cell) {
    char bytes[utf8::kLongestSequence];
    Emit(bytes, utf8::Encode(cell.character, bytes));
    for (uint32_t mark : cell.marks)
        if (mark != 0) Emit(bytes, utf8::Encode(mark, bytes));
}

void Screen::Flush() {
    WriteTerminal(output_, static_cast<unsigned long>(outputLength_));
    outputLength_ = 0;
}

void Screen::Present(const Overlay& overlay) {
    if (back_ == nullptr) return;
    Emit("\x1b[?25l", 6);
    int cursorColumn = -1;
    int cursorRow = -1;
    bool attributeKnown = false;
    Attribute current = {};
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            int index = row * columns_ + column;
            const Cell* shown = &back_[index];
            unsigned at = static_cast<unsigned>(column - overlay.column);
            if (row == overlay.row && at < 4 && overlay.cells[at].character != kNoCell) {
                shown = &overlay.cells[at];
            }
            const Cell& cell = *shown;
            if (frontValid_ && SameCell(cell, front_[index])) continue;
            front_[index] = cell;
            if (cell.character == kWideTail) continue; // written with its first half
            if (row != cursorRow || column != cursorColumn) EmitMove(column, row);
            if (!attributeKnown || !SameAttribute(current, cell.attribute)) {
                EmitAttribute(cell.attribute);
                current = cell.attribute;
                attributeKnown = true;
            }
            EmitCell(cell);
            int width = CellWidth(cell.character);
            cursorRow = row;
            // Past ASCII the next cell is placed anew rather than trusted to follow: a terminal
            // whose tables are older or newer than ours may count another width.
            cursorColumn = cell.character < 0x80 && cell.marks[0] == 0 ? column + width : -1;
            // A wide character's tail counts as written too.
            if (width == 2 && column + 1 < columns_) front_[index + 1] = back_[index + 1];
        }
    }
    frontValid_ = true;
    if (caretColumn_ >= 0 && caretColumn_ < columns_ && caretRow_ >= 0 && caretRow_ < rows_) {
        EmitMove(caretColumn_, caretRow_);
        Emit("\x1b[?25h", 6);
    }
    Flush();
}

} // namespace win::terminal
