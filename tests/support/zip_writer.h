// Writes ZIP archives record by record, with every field under the test's control, so that a
// fixture can hold exactly the fault it shows. Data is packed and checked with zlib, never with
// the code under test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/zip_records.h"

namespace tarvel_test {

using Bytes = std::vector<uint8_t>;

struct ZipEntry {
    std::string name = {};
    std::string data = {};                // the file's bytes; packed when method is deflated
    uint16_t method = zip::kMethodStored; // deflated: zlib at level 9; others: stored as is
    uint16_t flags = 0;                   // with zip::kFlagDescriptor a descriptor follows
    uint16_t modTime = 0x6000;            // 12:00:00
    uint16_t modDate = 0x5A21;            // 2025-01-01
    std::string extra = {};
    bool zeroLocalSizes = false; // CRC and sizes 0 in the local header, as a stream writer does
    int64_t crcOverride = -1;    // a CRC-32 other than the data's
    int64_t compressedSizeOverride = -1;
    // Both local sizes as the ZIP64 marker, their values in a ZIP64 block in front of the extra
    // field (and the central header's likewise); with a descriptor, its sizes take 8 bytes.
    bool zip64 = false;
    std::optional<std::string> zip64Data = {}; // the local block's data in place of the sizes
    bool zip64Block = true;                    // false: the markers without the block
};

// A ZIP64 extended information block holding the values, 8 bytes each.
std::string Zip64Block(const std::vector<uint64_t>& values);

// zlib's CRC-32 and raw DEFLATE (level 9).
uint32_t Crc32(const std::string& data);
std::string DeflateRaw(const std::string& data);

class ZipWriter {
  public:
    void Add(const ZipEntry& entry);
    // The central directory for every entry added, then the end record; with zip64End, the ZIP64
    // end record and its locator in front of it.
    Bytes Finish(const std::string& comment = "", bool zip64End = false);
    // Raw bytes at the current point, for records the walk does not know.
    void Raw(const Bytes& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    const Bytes& bytes() const { return out_; }

  private:
    struct Central {
        ZipEntry entry;
        uint32_t crc, compressed, size, offset;
    };
    Bytes out_;
    std::vector<Central> central_;
};

// An archive with no entries: only the end record.
Bytes EmptyArchive();

// Extra field blocks: an extended timestamp with its modification time (seconds since 1970 UTC),
// and NTFS times with the modification time given (100 ns since 1601 UTC).
std::string ExtendedTimestamp(int32_t modified);
std::string NtfsTimes(uint64_t modified);
// An extra field's Unicode Path block (0x7075): version 1, the CRC-32 of the name it is for, and
// name in UTF-8.
std::string UnicodePathField(const std::string& forName, const std::string& name);

} // namespace tarvel_test
