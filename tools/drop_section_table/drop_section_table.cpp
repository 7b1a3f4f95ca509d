// drop-section-table FILE: removes the section header table (and the non-loaded sections behind
// the last loaded byte) from a stripped 64-bit little-endian ELF program, in place.
//
// The loader reads only the program headers; the section table serves tools such as debuggers,
// which have the unstripped copy. Every byte in front of the archive counts against the program's
// budget, and the table is about two kilobytes of it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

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
    std::fprintf(stderr, "drop-section-table: %s: %s\n", path, what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage", "drop-section-table FILE");
    const char* path = argv[1];
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // ELF header: class 2 (64-bit) and data 1 (little-endian) at 4 and 5.
    if (bytes.size() < 64 ||
        std::memcmp(bytes.data(),
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        bytes[4] != 2 || bytes[5] != 1)
        return Fail(path, "not a 64-bit little-endian ELF file");
    uint64_t programHeaders = Load(bytes, 32, 8), sectionHeaders = Load(bytes, 40, 8);
    uint64_t entrySize = Load(bytes, 54, 2), count = Load(bytes, 56, 2);
    if (programHeaders + entrySize * count > bytes.size())
        return Fail(path, "program headers past the end");
    uint64_t end = 0;
    for (uint64_t i = 0; i < count; ++i) {
        size_t header = static_cast<size_t>(programHeaders + i * entrySize);
        end = std::max(end, Load(bytes, header + 8, 8) +
                                Load(bytes, header + 32, 8)); // offset + file size
    }
    if (sectionHeaders == 0) return 0; // already dropped
    if (end > bytes.size() || sectionHeaders < end)
        return Fail(path, "the section table is not behind the loaded bytes");
    Store(bytes, 40, 8, 0); // e_shoff
    Store(bytes, 58, 2, 0); // e_shentsize
    Store(bytes, 60, 2, 0); // e_shnum
    Store(bytes, 62, 2, 0); // e_shstrndx
    bytes.resize(static_cast<size_t>(end));
    std::string temporary = std::string(path) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) return Fail(path, "cannot write");
    }
    std::filesystem::permissions(temporary, std::filesystem::status(path).permissions());
    std::filesystem::rename(temporary, path);
    return 0;
}
