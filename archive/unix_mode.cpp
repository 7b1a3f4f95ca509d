#include "archive/unix_mode.h"

#include "archive/archive_reads.h"
#include "archive/entry_name.h"
#include "archive/entry_time.h"
#include "archive/little_endian.h"
#include "archive/local_header.h"
#include "archive/zip64_sizes.h"
#include "archive/zip_records.h"
#include "startup/crc32.h"

namespace sfx {

uint16_t localUnixMode;

namespace {

// The mode of an ASi Unix block of size bytes whose data is next in the file, or 0 when its
// CRC-32 does not match. Reads all size bytes. The running CRC of the entries is not in use
// between entries, so it serves here.
uint16_t ReadAsiUnix(uint16_t size) {
    uint8_t fixed[zip::kAsiFixedSize];
    ReadArchive(fixed, zip::kAsiFixedSize);
    runningCrc = 0xFFFFFFFF;
    Crc32Update(fixed + zip::kAsiMode, zip::kAsiFixedSize - zip::kAsiMode);
    for (unsigned rest = size - zip::kAsiFixedSize; rest > 0;) {
        uint8_t linkName[64];
        unsigned piece = rest < sizeof linkName ? rest : static_cast<unsigned>(sizeof linkName);
        ReadArchive(linkName, static_cast<uint16_t>(piece));
        Crc32Update(linkName, piece);
        rest -= piece;
    }
    if (~runningCrc != Load32(fixed + zip::kAsiCrc)) return 0;
    return static_cast<uint16_t>(Load16(fixed + zip::kAsiMode) & zip::kAsiPermissionBits);
}

} // namespace

void ReadLocalExtraField(uint16_t length) {
    localUnixMode = 0;
    hasLocalInstant = false;
    unsigned left = length;
    while (left >= zip::kExtraBlockHeaderSize) {
        uint8_t header[zip::kExtraBlockHeaderSize];
        ReadArchive(header, zip::kExtraBlockHeaderSize);
        left -= zip::kExtraBlockHeaderSize;
        uint16_t id = Load16(header + zip::kExtraBlockId);
        uint16_t size = Load16(header + zip::kExtraBlockDataSize);
        if (size > left) break; // a block that runs past the field: the rest is not parsed
        if (id == zip::kAsiUnixId && size >= zip::kAsiFixedSize && localUnixMode == 0) {
            localUnixMode = ReadAsiUnix(size);
        } else if (id == zip::kZip64ExtraId && !localHeader.zip64) {
            ReadZip64Sizes(size);
        } else if (IsTimeBlock(id)) {
            ReadTimeBlock(id, size);
        } else if (id == kUnicodePathId) {
            ReadUnicodePath(size);
        } else {
            SkipArchive(size);
        }
        left -= size;
    }
    SkipArchive(left);
}

} // namespace sfx
