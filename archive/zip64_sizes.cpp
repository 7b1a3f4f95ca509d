/*
 * Both functions work on the shared localHeader. ReadZip64Sizes replaces the marked sizes and sets
 * the zip64 flag; CheckZip64Sizes, which has to run after it, uses that flag to choose between
 * looking for leftover markers and holding the compressed size against what is left of the
 * archive.
 */
#include "archive/zip64_sizes.h"

#include "archive/archive_reads.h"
#include "archive/little_endian.h"
#include "archive/local_header.h"
#include "archive/zip_records.h"
#include "startup/abort.h"
#include "startup/message_table.h"

namespace sfx {

namespace {

[[noreturn]] void ShowInvalidHeader() {
    ShowFatal(LookupMessage(kMsgInvalidHeader));
}

} // namespace

void ReadZip64Sizes(uint16_t size) {
    LocalHeader& header = localHeader;
    bool wideSize = header.uncompressedSize == zip::kZip64Marker32;
    bool wideCompressed = header.compressedSize == zip::kZip64Marker32;
    // Each bool counts as 0 or 1: one marked size needs 8 bytes, both need 16, which just fills
    // values.
    unsigned needed = (wideSize + wideCompressed) * zip::kZip64ValueSize;
    if (size < needed) ShowInvalidHeader();
    uint8_t values[zip::kZip64LocalDataSize];
    ReadArchive(values, static_cast<uint16_t>(needed));
    const uint8_t* next = values;
    if (wideSize) {
        header.uncompressedSize = Load64(next);
        next += zip::kZip64ValueSize;
    }
    if (wideCompressed) header.compressedSize = Load64(next);
    header.zip64 = true;
    // With both sizes read, a 28-byte block still has 12 bytes to pass.
    SkipArchive(size - needed);
}

void CheckZip64Sizes() {
    if (!localHeader.zip64) {
        if (localHeader.compressedSize == zip::kZip64Marker32 ||
            localHeader.uncompressedSize == zip::kZip64Marker32)
            ShowInvalidHeader();
        return;
    }
    if (localHeader.compressedSize > ArchiveLeft()) ShowInvalidHeader();
}

} // namespace sfx
