// Which kind of program a self-extracting file is built from, read from its headers; the kind
// sets which names the program can write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "startup/sfx_header.h"

namespace sfxmake {

using sfx::ProgramKind;

// kWindows for a PE program (an MZ header, then the PE header it points to); kLinux otherwise.
ProgramKind IdentifyProgram(const uint8_t* bytes, size_t size);

// For a Windows program: "" when the record at recordOffset lies in the file data of a section
// that the loader maps as initialised, writable data (where the program reads the fields that
// the builder writes); otherwise what is wrong. Other kinds: "".
std::string CheckRecordPlace(ProgramKind kind, const uint8_t* bytes, size_t size,
                             size_t recordOffset);

} // namespace sfxmake
