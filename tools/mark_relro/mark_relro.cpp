// mark-relro FILE: describes the program's RELRO region in its program headers, in place.
//
// The program's own layout (platform/posix/runtime/program.ld) gives the data that start-up
// relocates and then makes read-only a loaded segment of its own, which GNU ld cannot mark as
// RELRO; the layout leaves an empty (PT_NULL) header for it. This fills that header in as
// PT_GNU_RELRO over the loaded segment that holds the dynamic section, read-only, so that the
// program's start-up and any tool that inspects the file see the region.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kNull = 0, kLoad = 1, kDynamic = 2, kRelro = 0x6474e552;
constexpr uint32_t kRead = 4;

uint64_t Load(const std::vector<uint8_t>& bytes, size_t at, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

void Store(std::vector<uint8_t>& bytes, size_t at, int width, uint64_t value) {
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

int Fail(const char* path, const char* what) {
    std::fprintf(stderr, "mark-relro: %s: %s\n", path, what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage", "mark-relro FILE");
    const char* path = argv[1];
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (bytes.size() < 64 ||
        std::memcmp(bytes.data(),
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        bytes[4] != 2 || bytes[5] != 1)
        return Fail(path, "not a 64-bit little-endian ELF file");
    size_t table = static_cast<size_t>(Load(bytes, 32, 8));
    size_t entrySize = static_cast<size_t>(Load(bytes, 54, 2));
    size_t count = static_cast<size_t>(Load(bytes, 56, 2));
    if (entrySize < 56 || table + entrySize * count > bytes.size())
        return Fail(path, "program headers past the end");
    auto header = [&](size_t i) { return table + i * entrySize; };

    size_t empty = count, relocated = count;
    uint64_t dynamic = 0;
    bool haveDynamic = false;
    for (size_t i = 0; i < count; ++i) {
        uint64_t type = Load(bytes, header(i), 4);
        if (type == kRelro) return 0; // marked already
        if (type == kNull && empty == count) empty = i;
        if (type == kDynamic) {
            dynamic = Load(bytes, header(i) + 16, 8);
            haveDynamic = true;
        }
    }
    for (size_t i = 0; i < count && haveDynamic; ++i) {
        uint64_t start = Load(bytes, header(i) + 16, 8), size = Load(bytes, header(i) + 40, 8);
        if (Load(bytes, header(i), 4) == kLoad && start <= dynamic && dynamic < start + size)
            relocated = i;
    }
    if (empty == count) return Fail(path, "no empty program header to describe the region in");
    if (relocated == count) return Fail(path, "no loaded segment holds the dynamic section");

    // The region is the segment: offset, address and sizes as it has them.
    std::memcpy(&bytes[header(empty)], &bytes[header(relocated)], entrySize);
    Store(bytes, header(empty), 4, kRelro);
    Store(bytes, header(empty) + 4, 4, kRead);
    Store(bytes, header(empty) + 48, 8, 1); // p_align

    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : Fail(path, "cannot write");
}
