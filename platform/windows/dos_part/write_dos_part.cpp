// write-dos-part: puts the DOS part in front of a linked Windows program. Run under MS-DOS, the
// file prints the notice through function 09h of interrupt 21h and ends with errorlevel 1 (it did
// not unzip anything, and a batch file must not take it for success); Windows reads
// the PE headers that the MZ header's offset at 0x3C points to.
//
// The linker's own DOS program is too small to hold the notice, so the PE headers move up to
// make room. They stay inside the headers' area that the PE file reserves (SizeOfHeaders), in
// front of the first section, so no section moves and the program stays as valid as it was.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char kNotice[] = "This is a Windows self-extracting ZIP file.  You can run it from\r\n"
                       "Windows or unzip it with a utility like Tarvel or PKUNZIP.\r\n$";

constexpr size_t kMzHeaderSize = 0x40;
constexpr size_t kPeOffsetField = 0x3C;

// The DOS program: DS = CS, DX = the notice, print it, end with return code 1.
constexpr uint8_t kCode[] = {
    0x0E,             // push cs
    0x1F,             // pop ds
    0xBA, 0x00, 0x00, // mov dx, notice (patched below)
    0xB4, 0x09,       // mov ah, 09h
    0xCD, 0x21,       // int 21h
    0xB8, 0x01, 0x4C, // mov ax, 4C01h
    0xCD, 0x21,       // int 21h
};
constexpr size_t kNoticeAddressAt = 3;

uint16_t Load16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
uint32_t Load32(const std::vector<uint8_t>& bytes, size_t at) {
    return Load16(bytes, at) | static_cast<uint32_t>(Load16(bytes, at + 2)) << 16;
}
void Store16(std::vector<uint8_t>& bytes, size_t at, unsigned value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
void Store32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    Store16(bytes, at, value & 0xFFFF);
    Store16(bytes, at + 2, value >> 16);
}

int Fail(const char* path, const char* what) {
    std::fprintf(stderr, "write-dos-part: %s: %s\n", path, what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write-dos-part PROGRAM.EXE\n", stderr);
        return 2;
    }
    const char* path = argv[1];
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return Fail(path, "cannot be read");
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(in);

    if (bytes.size() < kMzHeaderSize || bytes[0] != 'M' || bytes[1] != 'Z')
        return Fail(path, "is not an MZ program");
    size_t pe = Load32(bytes, kPeOffsetField);
    if (pe + 24 > bytes.size() || std::memcmp(&bytes[pe], "PE\0\0", 4) != 0)
        return Fail(path, "has no PE header");
    size_t optionalSize = Load16(bytes, pe + 20);
    size_t sections = Load16(bytes, pe + 6);
    size_t headersEnd = pe + 24 + optionalSize + 40 * sections;
    size_t reserved = Load32(bytes, pe + 24 + 60); // SizeOfHeaders
    if (optionalSize < 64 || headersEnd > bytes.size() || reserved > bytes.size())
        return Fail(path, "has broken PE headers");

    // The DOS program directly after the MZ header, then the PE headers, 8-byte aligned.
    size_t programSize = sizeof kCode + sizeof kNotice - 1;
    size_t newPe = (kMzHeaderSize + programSize + 7) & ~size_t{7};
    size_t headersSize = headersEnd - pe;
    if (newPe + headersSize > reserved)
        return Fail(path, "leaves no room for the DOS part in front of its first section");
    std::vector<uint8_t> headers(bytes.begin() + static_cast<long>(pe),
                                 bytes.begin() + static_cast<long>(headersEnd));
    std::memset(&bytes[kMzHeaderSize], 0, headersEnd - kMzHeaderSize);
    std::memcpy(&bytes[newPe], headers.data(), headersSize);

    // MZ header: the image is the DOS program alone, loaded behind the 4-paragraph header.
    size_t image = kMzHeaderSize + programSize;
    std::memset(bytes.data() + 2, 0, kPeOffsetField - 2);
    Store16(bytes, 0x02, image % 512);         // bytes in the last page
    Store16(bytes, 0x04, (image + 511) / 512); // pages
    Store16(bytes, 0x06, 0);                   // relocations
    Store16(bytes, 0x08, kMzHeaderSize / 16);  // header paragraphs
    Store16(bytes, 0x0A, 0x0020);              // minimum extra paragraphs: the stack
    Store16(bytes, 0x0C, 0xFFFF);              // maximum extra paragraphs
    Store16(bytes, 0x0E, 0x0000);              // SS, relative to the image
    Store16(bytes, 0x10, static_cast<unsigned>((image + 0x100 + 15) & ~size_t{15})); // SP
    Store16(bytes, 0x14, 0x0000);                                                    // IP
    Store16(bytes, 0x16, 0x0000);        // CS, relative to the image
    Store16(bytes, 0x18, kMzHeaderSize); // relocation table offset
    Store32(bytes, kPeOffsetField, static_cast<uint32_t>(newPe));
    std::memcpy(&bytes[kMzHeaderSize], kCode, sizeof kCode);
    Store16(bytes, kMzHeaderSize + kNoticeAddressAt, sizeof kCode); // the notice's offset in CS
    std::memcpy(&bytes[kMzHeaderSize + sizeof kCode], kNotice, sizeof kNotice - 1);

    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0)
        return Fail(path, "cannot be written");
    return 0;
}
