// How the builder writes values into the lines it prints.
#pragma once

#include <cstdint>
#include <string>

namespace sfxmake {

// Eight lower-case hex digits, as CRC-32s are shown.
std::string Hex32(uint32_t value);

// The text in double quotes, with '"', '\' and line feeds escaped.
std::string Quoted(const std::string& text);

} // namespace sfxmake
