/*
 * Keeps the patchable record in the loaded image and decodes each field from single bytes on every
 * call, so neither host byte order nor alignment matters.
 */
#include "startup/sfx_header.h"

namespace sfx {

// Bytes after the marker start as zero; until zipStart is patched in, VerifySelf refuses the
// program.
__attribute__((used)) volatile uint8_t sfxHeader[kSfxHeaderSize] = {
    kRecordMarker[0], kRecordMarker[1], kRecordMarker[2], kRecordMarker[3],
    kRecordMarker[4], kRecordMarker[5], kRecordMarker[6], kRecordMarker[7]};

namespace {

uint32_t Load32(unsigned offset) {
    // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit; bytes 00 90
    // 01 00 give 0x00019000.
    return uint32_t{sfxHeader[offset]} | uint32_t{sfxHeader[offset + 1]} << 8 |
           uint32_t{sfxHeader[offset + 2]} << 16 | uint32_t{sfxHeader[offset + 3]} << 24;
}

} // namespace

uint32_t HeaderStubCrc() {
    return Load32(kHeaderStubCrc);
}
uint32_t HeaderZipStart() {
    return Load32(kHeaderZipStart);
}
uint32_t HeaderConfigOffset() {
    return Load32(kHeaderConfigOffset);
}
uint32_t HeaderEndRecordOffset() {
    return Load32(kHeaderEndRecordOffset);
}
uint16_t HeaderUse3dControls() {
    return static_cast<uint16_t>(sfxHeader[kHeaderUse3dControls] |
                                 sfxHeader[kHeaderUse3dControls + 1] << 8);
}

} // namespace sfx
