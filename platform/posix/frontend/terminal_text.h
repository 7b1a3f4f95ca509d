// How a character of a text is shown in a terminal: what is sent for it, and how many cells it
// takes there. Nothing that a file's name, a message or any other text holds may control the
// terminal or change how the rest of the screen is shown.
#pragma once

#include <cstdint>

namespace win::terminal {

// What is sent for c. Controls (C0, DEL, C1), format characters (bidirectional overrides and
// isolates, zero-width spaces and joiners, the byte-order mark, ...), line and paragraph separators
// and surrogates are shown as U+FFFD, a visible mark in their place. Where the terminal does not
// take UTF-8, every character beyond ASCII is shown as '?', so that only ASCII is sent.
uint32_t ShownCharacter(uint32_t c, bool unicode);

// The cells that a character as shown takes, counted as terminals count them: 0 for a combining
// mark, which joins the character before it; 2 for an East Asian wide or fullwidth character; else
// 1.
int CellWidth(uint32_t shown);

namespace tables {
// Generated from the Unicode data (tools/terminal_widths): ranges of code points, ascending, each
// as the distance from the end of the range before it and its count less one, in unsigned LEB128.
extern const uint8_t kZeroWidth[];
extern const unsigned kZeroWidthSize;
extern const uint8_t kWide[];
extern const unsigned kWideSize;
extern const uint8_t kReplaced[];
extern const unsigned kReplacedSize;
} // namespace tables

} // namespace win::terminal
