// One entry of the archive that the builder writes, in the form that the extractor's walk reads:
// the local header carries the real CRC and sizes (in a ZIP64 block where they need 8 bytes), and
// there is no data descriptor.
#pragma once

#include <cstdint>
#include <string>

namespace sfxmake {

struct ArchiveEntry {
    std::string name; // as stored: '/' separates folders, a folder's name ends in '/'
    uint16_t versionMadeBy = 20;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t modTime = 0;
    uint16_t modDate = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    std::string localExtra;
    std::string centralExtra;
    std::string comment;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;

    bool IsFolder() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
    // What a reader needs to extract it: 1.0 for stored data, 2.0 for DEFLATE and for folders
    // (4.5 where a header holds ZIP64 values, archive_writer.h).
    uint16_t VersionNeeded() const { return method == 8 || IsFolder() ? 20 : 10; }
};

} // namespace sfxmake
