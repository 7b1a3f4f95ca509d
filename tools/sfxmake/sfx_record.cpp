#include "tools/sfxmake/sfx_record.h"

#include <algorithm>
#include <libdeflate.h>

#include "startup/pe_image.h"
#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

size_t FindRecord(const uint8_t* bytes, size_t size) {
    const uint8_t* found = std::search(bytes, bytes + size, std::begin(sfx::kRecordMarker),
                                       std::end(sfx::kRecordMarker));
    return static_cast<size_t>(found - bytes);
}

RecordFields ReadRecord(const uint8_t* record) {
    RecordFields fields;
    fields.stubCrc = Load32(record + sfx::kHeaderStubCrc);
    fields.zipStart = Load32(record + sfx::kHeaderZipStart);
    fields.configOffset = Load32(record + sfx::kHeaderConfigOffset);
    fields.endRecordOffset = Load32(record + sfx::kHeaderEndRecordOffset);
    fields.use3dControls = Load16(record + sfx::kHeaderUse3dControls);
    return fields;
}

// The checksum covers the fields written here, so stubCrc has to be computed after this call and
// stored separately.
void WriteRecord(uint8_t* record, const RecordFields& fields) {
    Store32(record + sfx::kHeaderZipStart, fields.zipStart);
    Store32(record + sfx::kHeaderConfigOffset, fields.configOffset);
    Store32(record + sfx::kHeaderEndRecordOffset, fields.endRecordOffset);
    Store16(record + sfx::kHeaderUse3dControls, fields.use3dControls);
}

uint32_t CoveredRegionCrc(const uint8_t* region, size_t size, size_t recordOffset) {
    std::vector<uint8_t> copy(region, region + size);
    // A record cut off by the region's end has only its bytes inside the region taken as zero.
    for (size_t i = recordOffset + sfx::kHeaderStubCrc;
         i < recordOffset + sfx::kHeaderStubCrc + 4 && i < size; ++i)
        copy[i] = 0;
    pe::SigningFields fields = pe::FindSigningFields(copy.data(), static_cast<uint32_t>(size));
    if (fields.checkSum != 0) Store32(copy.data() + fields.checkSum, 0);
    if (fields.certificateEntry != 0) {
        Store32(copy.data() + fields.certificateEntry, 0);
        Store32(copy.data() + fields.certificateEntry + 4, 0);
    }
    return libdeflate_crc32(0, copy.data(), size);
}

} // namespace sfxmake
