// A 64-bit little-endian ELF file held whole, for the program's post-link tools (drop-section-
// table, mark-relro, size-report): fields read and written at the offsets the ELF format gives
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace elf_file {

struct File {
    std::string path;
    std::vector<uint8_t> bytes;

    // The value of width bytes at offset at; past the end of the file: 0, and ok is cleared.
    uint64_t Load(uint64_t at, int width);
    void Store(uint64_t at, int width, uint64_t value);
    bool ok = true;

    // The ELF header's fields that the tools use.
    uint64_t ProgramHeaders() { return Load(32, 8); }
    uint64_t SectionHeaders() { return Load(40, 8); }
    uint64_t ProgramHeaderSize() { return Load(54, 2); }
    uint64_t ProgramHeaderCount() { return Load(56, 2); }
    uint64_t SectionHeaderSize() { return Load(58, 2); }
    uint64_t SectionHeaderCount() { return Load(60, 2); }
    uint64_t SectionNamesIndex() { return Load(62, 2); }
};

// Reads path; false (with a message on standard error, naming tool) when it cannot be read or is
// no 64-bit little-endian ELF file.
bool Read(const char* tool, const std::string& path, File* file);

// Writes the bytes back in place of the file, through a temporary file beside it that keeps the
// file's permissions. False (with a message) when that fails.
bool Write(const char* tool, const File& file);

// Prints "tool: path: what" on standard error; returns 1, an exit status.
int Fail(const char* tool, const std::string& path, const char* what);

} // namespace elf_file
