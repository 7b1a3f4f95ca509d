// A file's Unix mode in the "ASi Unix" extra field (header ID 0x756e) of its local header, where
// the program looks for the permission bits, and in the central directory's external attributes
// (the high 16 bits, with "version made by" saying Unix), where unzip, bsdtar and Python look.
// The field's layout is in archive/zip_records.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sfxmake {

constexpr uint16_t kMadeByUnix = 3 << 8 | 20; // host Unix, APPNOTE 2.0

// The field for a regular file with the given permission bits; UID and GID are 0, so that the
// field depends on nothing but the mode.
std::string AsiUnixField(uint16_t permissions);

// The mode of the first ASi Unix field in an extra field whose length and CRC-32 check out;
// nothing when there is none.
std::optional<uint16_t> FindAsiUnixMode(const std::string& extra);

// Whether an extra field holds an ASi Unix field at all (sound or not).
bool HasAsiUnixField(const std::string& extra);

// The Unix mode that a central directory header carries, when "version made by" says Unix and
// the attributes hold one.
std::optional<uint16_t> CentralUnixMode(uint16_t versionMadeBy, uint32_t externalAttributes);

constexpr bool IsSymbolicLink(uint16_t mode) {
    return (mode & 0170000) == 0120000;
}

} // namespace sfxmake
