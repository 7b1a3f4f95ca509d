// mark-relro FILE: describes the program's RELRO region in its program headers, in place.
//
// The program's own layout (platform/posix/runtime/program.ld) gives the data that start-up
// relocates and then makes read-only a loaded segment of its own, which GNU ld cannot mark as
// RELRO; the layout leaves an empty (PT_NULL) header for it. This fills that header in as
// PT_GNU_RELRO over the loaded segment that holds the dynamic section, read-only, so that the
// program's start-up and any tool that inspects the file see the region.
#include <cstdint>
#include <cstring>

#include "tools/elf_file/elf_file.h"

namespace {

constexpr uint32_t kNull = 0, kLoad = 1, kDynamic = 2, kRelro = 0x6474e552;
constexpr uint32_t kRead = 4;

} // namespace

int main(int argc, char** argv) {
    constexpr char kTool[] = "mark-relro";
    if (argc != 2) return elf_file::Fail(kTool, "usage", "mark-relro FILE");
    elf_file::File file;
    if (!elf_file::Read(kTool, argv[1], &file)) return 1;
    uint64_t count = file.ProgramHeaderCount(), entrySize = file.ProgramHeaderSize();
    auto header = [&](uint64_t i) { return file.ProgramHeaders() + i * entrySize; };

    uint64_t empty = count, relocated = count, dynamic = 0;
    bool haveDynamic = false;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t type = file.Load(header(i), 4);
        if (type == kRelro) return 0; // marked already
        if (type == kNull && empty == count) empty = i;
        if (type == kDynamic) {
            dynamic = file.Load(header(i) + 16, 8);
            haveDynamic = true;
        }
    }
    for (uint64_t i = 0; i < count && haveDynamic; ++i) {
        uint64_t start = file.Load(header(i) + 16, 8), size = file.Load(header(i) + 40, 8);
        if (file.Load(header(i), 4) == kLoad && start <= dynamic && dynamic < start + size)
            relocated = i;
    }
    if (!file.ok || entrySize < 56)
        return elf_file::Fail(kTool, file.path, "program headers past the end");
    if (empty == count)
        return elf_file::Fail(kTool, file.path,
                              "no empty program header to describe the region in");
    if (relocated == count)
        return elf_file::Fail(kTool, file.path, "no loaded segment holds the dynamic section");

    // The region is the segment: offset, address and sizes as it has them.
    std::memcpy(&file.bytes[header(empty)], &file.bytes[header(relocated)], entrySize);
    file.Store(header(empty), 4, kRelro);
    file.Store(header(empty) + 4, 4, kRead);
    file.Store(header(empty) + 48, 8, 1); // p_align
    return elf_file::Write(kTool, file) ? 0 : 1;
}
