// Reading just enough of the PE headers to tell the kinds apart and to find the section
// that holds the record. Every field is read by its offset, little-endian, within bounds.
#include "tools/sfxmake/program_kind.h"

#include <cstring>

#include "startup/sfx_header.h"
#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

namespace {

constexpr size_t kPeOffsetField = 0x3C;
constexpr size_t kCoffHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
// Section characteristics.
constexpr uint32_t kInitialisedData = 0x00000040;
constexpr uint32_t kWritable = 0x80000000;

// The offset of the PE signature, or 0 when bytes are not a PE program.
size_t PeHeader(const uint8_t* bytes, size_t size) {
    if (size < kPeOffsetField + 4 || bytes[0] != 'M' || bytes[1] != 'Z') return 0;
    size_t pe = Load32(bytes + kPeOffsetField);
    if (pe < kPeOffsetField + 4 || pe > size || size - pe < 4 + kCoffHeaderSize) return 0;
    return std::memcmp(bytes + pe, "PE\0\0", 4) == 0 ? pe : 0;
}

} // namespace

ProgramKind IdentifyProgram(const uint8_t* bytes, size_t size) {
    return PeHeader(bytes, size) != 0 ? ProgramKind::kWindows : ProgramKind::kLinux;
}

std::string CheckRecordPlace(ProgramKind kind, const uint8_t* bytes, size_t size,
                             size_t recordOffset) {
    if (kind != ProgramKind::kWindows) return "";
    size_t pe = PeHeader(bytes, size);
    size_t coff = pe + 4;
    size_t sections = Load16(bytes + coff + 2);
    size_t table = coff + kCoffHeaderSize + Load16(bytes + coff + 16);
    if (table > size || (size - table) / kSectionHeaderSize < sections)
        return "its PE section table is cut short";
    for (size_t i = 0; i < sections; ++i) {
        const uint8_t* section = bytes + table + i * kSectionHeaderSize;
        uint32_t rawSize = Load32(section + 16);
        uint32_t rawOffset = Load32(section + 20);
        uint32_t flags = Load32(section + 36);
        if (recordOffset < rawOffset || recordOffset - rawOffset >= rawSize) continue;
        if (rawSize - (recordOffset - rawOffset) < sfx::kSfxHeaderSize)
            return "its header record runs past the end of its section";
        if ((flags & kInitialisedData) == 0 || (flags & kWritable) == 0)
            return "its header record lies in a section that is not initialised, writable data";
        return "";
    }
    return "its header record lies outside every section of the PE program";
}

} // namespace sfxmake
