// The headers of a PE program (Microsoft's PE format), by named offsets: the MZ header's pointer
// to the PE signature, the COFF header, the optional header's CheckSum and data directories, the
// section table. The self-check, the end-record probe and the builder read them here. Offsets
// count from the start of each header; every field is little-endian (archive/little_endian.h).
#pragma once

#include <cstdint>

#include "archive/little_endian.h"

namespace pe {

constexpr uint32_t kPeOffsetField = 0x3C;   // in the MZ header: where the PE signature lies
constexpr uint32_t kSignature = 0x00004550; // "PE\0\0"
constexpr uint32_t kSignatureSize = 4;

// COFF header, directly behind the signature.
constexpr uint32_t kCoffHeaderSize = 20;
constexpr uint32_t kCoffSections = 2;
constexpr uint32_t kCoffOptionalHeaderSize = 16;

// Optional header, directly behind the COFF header.
constexpr uint32_t kOptionalMagic = 0;
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr uint32_t kOptionalCheckSum = 64;
constexpr uint32_t kOptionalDirectoryCountPe32 = 92;
constexpr uint32_t kOptionalDirectoriesPe32 = 96;
constexpr uint32_t kOptionalDirectoryCountPe32Plus = 108;
constexpr uint32_t kOptionalDirectoriesPe32Plus = 112;
// A data directory entry: an address (for the Certificate Table, a file offset) and a size.
constexpr uint32_t kDirectoryEntrySize = 8;
constexpr uint32_t kCertificateTable = 4; // the entry's index
// The certificate table starts on an 8-byte boundary of the file.
constexpr uint32_t kCertificateAlignment = 8;

// Section header.
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kSectionRawSize = 16;
constexpr uint32_t kSectionRawOffset = 20;
constexpr uint32_t kSectionFlags = 36;

// The fields that Authenticode signing writes: the CheckSum, and the Certificate Table entry,
// which tells where the signature lies. Signing changes these two and appends the signature at
// the end of the file, behind up to 7 zero bytes that align it; nothing else.
struct SigningFields {
    uint32_t checkSum = 0;         // offset of the CheckSum in the file; 0: not a PE program
    uint32_t certificateEntry = 0; // offset of the Certificate Table entry; 0: the program has none
};

// The signing fields of the PE program whose first size bytes are at bytes, within those bytes.
// Every offset is checked before it is read: the bytes may come from anywhere.
inline SigningFields FindSigningFields(const uint8_t* bytes, uint32_t size) {
    SigningFields found;
    if (size < kPeOffsetField + 4 || bytes[0] != 'M' || bytes[1] != 'Z') return found;
    uint32_t signature = sfx::Load32(bytes + kPeOffsetField);
    if (signature > size - kSignatureSize - kCoffHeaderSize ||
        sfx::Load32(bytes + signature) != kSignature)
        return found;
    uint32_t coff = signature + kSignatureSize;
    uint32_t optional = coff + kCoffHeaderSize;
    uint32_t optionalSize = sfx::Load16(bytes + coff + kCoffOptionalHeaderSize);
    if (optionalSize > size - optional || optionalSize < kOptionalCheckSum + 4) return found;
    uint16_t magic = sfx::Load16(bytes + optional + kOptionalMagic);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus) return found;
    found.checkSum = optional + kOptionalCheckSum;
    bool wide = magic == kMagicPe32Plus;
    uint32_t count = wide ? kOptionalDirectoryCountPe32Plus : kOptionalDirectoryCountPe32;
    uint32_t entry = (wide ? kOptionalDirectoriesPe32Plus : kOptionalDirectoriesPe32) +
                     kCertificateTable * kDirectoryEntrySize;
    if (optionalSize >= entry + kDirectoryEntrySize &&
        sfx::Load32(bytes + optional + count) > kCertificateTable)
        found.certificateEntry = optional + entry;
    return found;
}

} // namespace pe
