/*
 * Holds a whole ELF file in memory, lets callers read and patch little-endian fields by offset,
 * and replaces the file on disk in one step. Read checks the header before any field is used, and
 * Write puts the bytes back under the path that Read stored.
 */
#include "tools/elf_file/elf_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace elf_file {

uint64_t File::Load(uint64_t at, int width) {
    // ok is not set back to true here, so a caller can make many loads and test it once
    // afterwards.
    if (at + static_cast<uint64_t>(width) > bytes.size()) {
        ok = false;
        return 0;
    }
    uint64_t value = 0;
    // Starts at the highest byte: 34 12 becomes 0x12, then 0x1234.
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<uint64_t>(i)];
    return value;
}

void File::Store(uint64_t at, int width, uint64_t value) {
    if (at + static_cast<uint64_t>(width) > bytes.size()) {
        ok = false;
        return;
    }
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<uint64_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Returns 1 so that main can return it as the exit status; the bool functions compare it with 0 to
// get false.
int Fail(const char* tool, const std::string& path, const char* what) {
    std::fprintf(stderr, "%s: %s: %s\n", tool, path.c_str(), what);
    return 1;
}

bool Read(const char* tool, const std::string& path, File* file) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(tool, path, "cannot read") == 0;
    file->path = path;
    file->bytes.assign(std::istreambuf_iterator<char>(in), {});
    const std::vector<uint8_t>& bytes = file->bytes;
    // 64 bytes is the size of the ELF64 header. The magic is split in two because "\x7fE" would
    // take the E as another hex digit.
    if (bytes.size() < 64 ||
        std::memcmp(bytes.data(),
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        bytes[4] != 2 || bytes[5] != 1)
        return Fail(tool, path, "not a 64-bit little-endian ELF file") == 0;
    return true;
}

bool Write(const char* tool, const File& file) {
    std::string temporary = file.path + ".part";
    {
        // The block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()),
                  static_cast<std::streamsize>(file.bytes.size()));
        if (!out) return Fail(tool, file.path, "cannot write") == 0;
    }
    std::error_code error;
    // A new file has default permissions, so the program would lose its executable bit without
    // this.
    std::filesystem::permissions(temporary, std::filesystem::status(file.path).permissions(),
                                 error);
    std::filesystem::rename(temporary, file.path, error);
    if (error) return Fail(tool, file.path, "cannot replace it") == 0;
    return true;
}

} // namespace elf_file
