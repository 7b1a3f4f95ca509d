// Reading just enough of the PE headers (startup/pe_image.h) to tell the kinds apart and to find
// the section that holds the record. Every field is read within bounds.
#include "tools/sfxmake/program_kind.h"

#include "startup/pe_image.h"
#include "startup/sfx_header.h"
#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

namespace {

// Section characteristics.
constexpr uint32_t kInitialisedData = 0x00000040;
constexpr uint32_t kWritable = 0x80000000;

// The offset of the PE signature, or 0 when bytes are not a PE program.
size_t PeHeader(const uint8_t* bytes, size_t size) {
    if (size < pe::kPeOffsetField + 4 || bytes[0] != 'M' || bytes[1] != 'Z') return 0;
    size_t at = Load32(bytes + pe::kPeOffsetField);
    if (at < pe::kPeOffsetField + 4 || at > size ||
        size - at < pe::kSignatureSize + pe::kCoffHeaderSize)
        return 0;
    return Load32(bytes + at) == pe::kSignature ? at : 0;
}

} // namespace

ProgramKind IdentifyProgram(const uint8_t* bytes, size_t size) {
    return PeHeader(bytes, size) != 0 ? ProgramKind::kWindows : ProgramKind::kLinux;
}

std::string CheckRecordPlace(ProgramKind kind, const uint8_t* bytes, size_t size,
                             size_t recordOffset) {
    if (kind != ProgramKind::kWindows) return "";
    size_t coff = PeHeader(bytes, size) + pe::kSignatureSize;
    size_t sections = Load16(bytes + coff + pe::kCoffSections);
    size_t table = coff + pe::kCoffHeaderSize + Load16(bytes + coff + pe::kCoffOptionalHeaderSize);
    if (table > size || (size - table) / pe::kSectionHeaderSize < sections)
        return "its PE section table is cut short";
    for (size_t i = 0; i < sections; ++i) {
        const uint8_t* section = bytes + table + i * pe::kSectionHeaderSize;
        uint32_t rawSize = Load32(section + pe::kSectionRawSize);
        uint32_t rawOffset = Load32(section + pe::kSectionRawOffset);
        uint32_t flags = Load32(section + pe::kSectionFlags);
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
