// How the builder writes values into the lines it prints.
#pragma once

#include <cstdint>
#include <string>

namespace sfxmake {

// Eight lower-case hex digits, as CRC-32s are shown.
std::string Hex32(uint32_t value);

// The count with the noun that fits it: "1 entry", "3 entries".
std::string Counted(uint64_t count, const char* one, const char* many);

// The text with every character that could move the cursor, change the terminal or hide text
// shown as an escape: C0 and C1 controls and DEL (\n, \t, \r, \x1b, \u009b), bidirectional and
// zero-width format characters (\u202e), and bytes that are not UTF-8 (\xff). Everything the
// builder prints of a name, a path or a setting goes through it.
std::string Printable(const std::string& text);

// The text in double quotes, with '"' and '\' escaped and the rest as Printable shows it.
std::string Quoted(const std::string& text);

} // namespace sfxmake
