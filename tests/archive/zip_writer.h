// Writes ZIP archives record by record, with every field under the test's control, so that a
// fixture can hold exactly the fault it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

struct Entry {
    std::string name = {};
    std::string data = {};     // the file's bytes; compressed when method is 8
    uint16_t method = 0;       // 0 stored, 8 deflated (zlib level 9), anything else stored as is
    uint16_t flags = 0;        // bit 3: a data descriptor follows the data
    uint16_t modTime = 0x6000; // 12:00:00
    uint16_t modDate = 0x5A21; // 2025-01-01
    std::string extra = {};
    bool zeroLocalSizes =
        false;                // leave CRC and sizes 0 in the local header, as a stream writer does
    int64_t crcOverride = -1; // a CRC-32 other than the data's
    int64_t compressedSizeOverride = -1;
};

uint32_t Crc32(const std::string& data);
std::string DeflateRaw(const std::string& data);

class ZipWriter {
  public:
    void Add(const Entry& entry);
    // The central directory for every entry added, then the end record.
    Bytes Finish(const std::string& comment = "");
    // Raw bytes at the current point, for records the walk does not know.
    void Raw(const Bytes& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    const Bytes& bytes() const { return out_; }

  private:
    struct Central {
        Entry entry;
        uint32_t crc, compressed, size, offset;
    };
    Bytes out_;
    std::vector<Central> central_;
};

void Put16(Bytes& out, uint16_t value);
void Put32(Bytes& out, uint32_t value);

} // namespace fixture
