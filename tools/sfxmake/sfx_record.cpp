/*
 * Finds the record by its marker, copies its fields between raw bytes and RecordFields, and
 * computes the checksum that stubCrc is compared with. ReadRecord and WriteRecord check no bounds:
 * the caller must first make sure that a marker was found and that the whole record lies in the
 * buffer.
 */
#include "tools/sfxmake/sfx_record.h"

#include <algorithm>
#include <libdeflate.h>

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
    const uint8_t zero[4] = {};
    size_t crcAt = recordOffset + sfx::kHeaderStubCrc;
    // A record cut off by the region's end has only its bytes inside the region taken as zero.
    size_t before = std::min(crcAt, size);
    // With a region of 100 bytes and crcAt 98, before is 98 and zeroed 2. With crcAt at or past
    // the end, zeroed is 0 and the region is summed as it stands.
    size_t zeroed = std::min<size_t>(4, size - before);
    // Each call continues from the previous CRC, so the region need not be changed or copied.
    uint32_t crc = libdeflate_crc32(0, region, before);
    crc = libdeflate_crc32(crc, zero, zeroed);
    return libdeflate_crc32(crc, region + before + zeroed, size - before - zeroed);
}

} // namespace sfxmake
