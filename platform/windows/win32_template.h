// The program's Windows 3.x dialog template turned into the Win32 form (DLGTEMPLATE and its
// DLGITEMTEMPLATEs), which CreateDialogIndirect takes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win::windows {

// The bytes that the Win32 form of a template of size bytes with items controls may take.
size_t Win32TemplateBound(size_t size, int items);

// Writes the Win32 form of the template into out (room bytes, 4-byte aligned). Returns false for
// a broken template, a class other than button, edit and static, or too little room.
bool MakeWin32Template(const uint8_t* bytes, size_t size, uint8_t* out, size_t room);

} // namespace win::windows
