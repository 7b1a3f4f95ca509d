#include "startup/self_check.h"

#include "platform/kernel.h"
#include "startup/abort.h"
#include "startup/crc32.h"
#include "startup/pe_image.h"
#include "startup/sfx_header.h"
#include "startup/startup.h"

namespace sfx {

win::HFILE selfFile;
uint32_t signatureOffset;
uint32_t signatureSize;

// Not through selfPath: an intact file whose path is long or oddly spelled must still open.
void OpenSelf() {
    selfFile = win::OpenProgramFile();
    if (selfFile == win::HFILE_ERROR) {
        selfFile = 0;
        ShowHeaderCorrupt();
    }
}

namespace {

// The first position at which the 8 marker bytes stand in the region, or size when none does.
uint32_t FindMarker(const uint8_t* region, uint32_t size, const volatile uint8_t* marker) {
    uint8_t wanted[kMarkerSize];
    for (unsigned i = 0; i < kMarkerSize; ++i)
        wanted[i] = marker[i];
    for (uint32_t p = 0; p + kMarkerSize <= size; ++p) {
        if (region[p] != wanted[0]) continue;
        unsigned i = 1;
        while (i < kMarkerSize && region[p + i] == wanted[i])
            ++i;
        if (i == kMarkerSize) return p;
    }
    return size;
}

// Takes the fields that signing writes as zero in the copy of the covered region, as the builder
// did, and keeps what the Certificate Table entry says of the signature.
void LeaveOutSigningFields(uint8_t* copy, uint32_t size) {
    pe::SigningFields fields = pe::FindSigningFields(copy, size);
    if (fields.checkSum != 0) Store32(copy + fields.checkSum, 0);
    if (fields.certificateEntry == 0) return;
    signatureOffset = Load32(copy + fields.certificateEntry);
    signatureSize = Load32(copy + fields.certificateEntry + 4);
    Store32(copy + fields.certificateEntry, 0);
    Store32(copy + fields.certificateEntry + 4, 0);
}

// True when the covered region, read whole into copy, holds the marker and the CRC-32 the record
// gives for it.
bool RegionIntact(uint8_t* copy, uint32_t zipStart, uint32_t stubCrc,
                  const volatile uint8_t* marker) {
    if (win::_llseek(selfFile, 0, 0) != 0 || zipStart == 0) return false;
    if (win::_hread(selfFile, copy, static_cast<win::LONG>(zipStart)) !=
        static_cast<win::LONG>(zipStart))
        return false;
    uint32_t p = FindMarker(copy, zipStart, marker);
    if (p == zipStart) return false;
    // A record that runs past the region's end has only its bytes inside the region cleared.
    for (uint32_t i = p + kHeaderStubCrc; i < p + kHeaderStubCrc + 4 && i < zipStart; ++i)
        copy[i] = 0;
    if (kThisProgram == ProgramKind::kWindows) LeaveOutSigningFields(copy, zipStart);
    runningCrc = 0xFFFFFFFF;
    Crc32Update(copy, zipStart);
    return ~runningCrc == stubCrc;
}

} // namespace

// The covered region is read in one piece, so a zipStart above this program's limit cannot be
// checked and is refused like a damaged one. The copy is released before the verdict, so no
// abort leaves it behind.
void VerifySelf(uint32_t zipStart, uint32_t stubCrc, const volatile uint8_t* marker) {
    if (zipStart > kLargestCoveredRegion) ShowHeaderCorrupt();
    win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, zipStart);
    auto* copy = static_cast<uint8_t*>(win::GlobalLock(block));
    bool intact = copy != nullptr && RegionIntact(copy, zipStart, stubCrc, marker);
    win::GlobalUnlock(block);
    win::GlobalFree(block);
    if (!intact) ShowHeaderCorrupt();
}

} // namespace sfx
