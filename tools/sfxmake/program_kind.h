// Which kind of program a self-extracting file is built from, read from its headers, and what
// that kind allows in front of the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sfxmake {

enum class ProgramKind {
    kLinux,   // an ELF program
    kWindows, // a PE program (MZ header, then the PE header it points to)
    kOther,
};

ProgramKind IdentifyProgram(const uint8_t* bytes, size_t size);

// The most bytes the covered region may hold for a kind. A Windows file keeps the original
// limit of 65534 bytes, so that it stays valid wherever the covered region is read with one
// 16-bit count.
size_t LargestCoveredRegion(ProgramKind kind);

// For a Windows program: "" when the record at recordOffset lies in the file data of a section
// that the loader maps as initialised, writable data (where the program reads the fields that
// the builder writes); otherwise what is wrong. Other kinds: "".
std::string CheckRecordPlace(ProgramKind kind, const uint8_t* bytes, size_t size,
                             size_t recordOffset);

} // namespace sfxmake
