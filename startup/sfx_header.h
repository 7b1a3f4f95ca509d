// The record that the builder patches into the program's initialised data: where the
// configuration block and the archive lie, and the CRC-32 of everything in front of the archive.
//
// Layout, little-endian:
//   0  8  marker "kfr" 01 "sfx" 02; the builder finds the record in the file by it
//   8  4  stubCrc          CRC-32 of bytes 0 .. zipStart-1, with these four bytes taken as zero
//  12  4  zipStart         offset of the archive's first local header
//  16  4  configOffset     offset of the packed configuration block; 0 for none
//  20  4  endRecordOffset  offset of the end-of-central-directory record (its low 32 bits in a
//                          file of 4 GiB or more, see EndRecordPlace); 0 skips the probe
//  24  2  use3dControls    not 0: turn the 3D controls on
#pragma once

#include <cstdint>

namespace sfx {

constexpr unsigned kSfxHeaderSize = 26;
constexpr unsigned kMarkerSize = 8;
constexpr unsigned kHeaderStubCrc = 8;
constexpr unsigned kHeaderZipStart = 12;
constexpr unsigned kHeaderConfigOffset = 16;
constexpr unsigned kHeaderEndRecordOffset = 20;
constexpr unsigned kHeaderUse3dControls = 24;
static_assert(kHeaderUse3dControls + 2 == kSfxHeaderSize);

// The marker by which the builder and the self-check find the record. Only sfxHeader holds it in
// the program: this constant is used in constant expressions alone, so it takes no bytes of its
// own there.
constexpr uint8_t kRecordMarker[kMarkerSize] = {'k', 'f', 'r', 1, 's', 'f', 'x', 2};

// The largest zipStart that the program checks: the self-check reads the covered region in one
// piece, and both targets' reads take a 32-bit count.
constexpr uint32_t kLargestCoveredRegion = uint32_t{1} << 20;

// The kinds of program a self-extracting file is built from.
enum class ProgramKind : uint8_t { kLinux, kWindows };

// Where the end record lies whose offset the record holds, in a file of fileSize bytes; -1 for
// nowhere. The end record is among the archive's last 64 KiB + 22 bytes, so in a file of 4 GiB or
// more the low 32 bits that the record keeps are enough: the size gives the rest. It is the last
// offset with those low bits at which a signature still fits in the file; in a smaller file, the
// offset itself.
constexpr int64_t EndRecordPlace(uint32_t recorded, uint64_t fileSize) {
    constexpr uint64_t kSignatureSize = 4;
    constexpr uint64_t kHigh = uint64_t{1} << 32;
    if (fileSize < kSignatureSize) return -1;
    uint64_t last = fileSize - kSignatureSize;
    uint64_t at = (last & ~(kHigh - 1)) | recorded;
    if (at > last) {
        if (at < kHigh) return -1;
        at -= kHigh;
    }
    return static_cast<int64_t>(at);
}

// Volatile: the fields change in the file after the program is built, so every read must come
// from the loaded data, and the marker must exist in one place only.
extern volatile uint8_t sfxHeader[kSfxHeaderSize];

uint32_t HeaderStubCrc();
uint32_t HeaderZipStart();
uint32_t HeaderConfigOffset();
uint32_t HeaderEndRecordOffset();
uint16_t HeaderUse3dControls();

} // namespace sfx
