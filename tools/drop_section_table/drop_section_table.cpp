// drop-section-table FILE: removes the section header table (and the non-loaded sections behind
// the last loaded byte) from a stripped 64-bit little-endian ELF program, in place.
//
// The loader reads only the program headers; the section table serves tools such as debuggers,
// which have the unstripped copy. Every byte in front of the archive counts against the program's
// budget, and the table is more than a kilobyte of it.
#include <algorithm>
#include <cstdint>

#include "tools/elf_file/elf_file.h"

int main(int argc, char** argv) {
    constexpr char kTool[] = "drop-section-table";
    if (argc != 2) return elf_file::Fail(kTool, "usage", "drop-section-table FILE");
    elf_file::File file;
    if (!elf_file::Read(kTool, argv[1], &file)) return 1;
    uint64_t end = 0; // behind the last loaded byte
    for (uint64_t i = 0; i < file.ProgramHeaderCount(); ++i) {
        uint64_t header = file.ProgramHeaders() + i * file.ProgramHeaderSize();
        end = std::max(end, file.Load(header + 8, 8) + file.Load(header + 32, 8));
    }
    if (!file.ok) return elf_file::Fail(kTool, file.path, "program headers past the end");
    uint64_t sections = file.SectionHeaders();
    if (sections == 0) return 0; // dropped already
    if (end > file.bytes.size() || sections < end)
        return elf_file::Fail(kTool, file.path, "the section table is not behind the loaded bytes");
    file.Store(40, 8, 0); // e_shoff
    file.Store(58, 2, 0); // e_shentsize
    file.Store(60, 2, 0); // e_shnum
    file.Store(62, 2, 0); // e_shstrndx
    file.bytes.resize(static_cast<size_t>(end));
    return elf_file::Write(kTool, file) ? 0 : 1;
}
