// One entry of the archive that the builder writes, in the form that the extractor's walk reads:
// the local header carries the real CRC and sizes, there is no data descriptor and no ZIP64 record.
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
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    std::string localExtra;
    std::string centralExtra;
    std::string comment;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;

    bool IsFolder() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
    // What a reader needs to extract it: 1.0 for stored data, 2.0 for DEFLATE and for folders.
    uint16_t VersionNeeded() const { return method == 8 || IsFolder() ? 20 : 10; }
};

} // namespace sfxmake
