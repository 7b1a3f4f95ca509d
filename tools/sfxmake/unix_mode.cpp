/*
 * Writes and reads the extra field that carries a file's Unix mode, and takes the mode from
 * central directory attributes. Both readers of the extra field search it through EachBlock, and
 * their callback decides which block ends the search.
 */
#include "tools/sfxmake/unix_mode.h"

#include <libdeflate.h>

#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

namespace {

constexpr uint16_t kRegularFile = 0100000;
// 4 + 2 + 4 + 2 + 2 bytes. A reader takes this as the least size, since a link's target may
// follow.
constexpr size_t kFieldData = 14; // CRC, mode, size, UID, GID
constexpr unsigned kHostUnix = 3;

struct Block {
    uint16_t id;
    const uint8_t* data;
    size_t size;
};

// Calls visit for each well-formed block of the extra field until it returns true.
template <typename Visit> bool EachBlock(const std::string& extra, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(extra.data());
    for (size_t at = 0; at + 4 <= extra.size();) {
        size_t size = Load16(bytes + at + 2);
        // A size that runs past the end leaves no way to find the next block, so the walk stops.
        if (at + 4 + size > extra.size()) return false;
        if (visit(Block{Load16(bytes + at), bytes + at + 4, size})) return true;
        at += 4 + size;
    }
    return false;
}

} // namespace

std::string AsiUnixField(uint16_t permissions) {
    std::vector<uint8_t> rest;
    // Bits above 07777 are dropped: 0644 becomes 0100644.
    Put16(rest, static_cast<uint16_t>(kRegularFile | (permissions & 07777)));
    Put32(rest, 0); // size: no link
    Put16(rest, 0); // UID
    Put16(rest, 0); // GID
    std::vector<uint8_t> field;
    Put16(field, kAsiUnixId);
    Put16(field, static_cast<uint16_t>(kFieldData));
    Put32(field, static_cast<uint32_t>(libdeflate_crc32(0, rest.data(), rest.size())));
    field.insert(field.end(), rest.begin(), rest.end());
    return std::string(field.begin(), field.end());
}

std::optional<uint16_t> FindAsiUnixMode(const std::string& extra) {
    std::optional<uint16_t> mode;
    EachBlock(extra, [&](const Block& block) {
        if (block.id != kAsiUnixId || block.size < kFieldData) return false;
        uint32_t crc = static_cast<uint32_t>(libdeflate_crc32(0, block.data + 4, block.size - 4));
        // Returning false continues the search, so a damaged field does not hide a sound one
        // behind it.
        if (crc != Load32(block.data)) return false;
        mode = Load16(block.data + 4);
        return true;
    });
    return mode;
}

bool HasAsiUnixField(const std::string& extra) {
    return EachBlock(extra, [](const Block& block) { return block.id == kAsiUnixId; });
}

std::optional<uint16_t> CentralUnixMode(uint16_t versionMadeBy, uint32_t externalAttributes) {
    auto mode = static_cast<uint16_t>(externalAttributes >> 16);
    // The high byte names the host: 0x0314 gives 3. Attributes of 0x81A40000 then yield mode
    // 0100644, while a mode of 0 counts as none.
    if (versionMadeBy >> 8 != kHostUnix || mode == 0) return std::nullopt;
    return mode;
}

} // namespace sfxmake
