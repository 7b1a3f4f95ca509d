// The desktop window's built-in tables (glyphs and keysyms, tools/x11_tables), stored packed in
// the program and unpacked by its own decoder when the window opens.
#pragma once

#include <cstdint>

#include "platform/posix/frontend/x11/x11_tables_data.h" // generated: the tables' layout

namespace win::frontend::x11 {

// Unpacks the tables once; false without memory or when the stream is damaged (then the desktop
// window cannot be used). Runs before WinMain, while the decoder is idle.
bool UnpackBuiltinTables();
// The unpacked tables, laid out as x11_tables_data.h says; null before UnpackBuiltinTables.
const uint8_t* BuiltinTables();

} // namespace win::frontend::x11
