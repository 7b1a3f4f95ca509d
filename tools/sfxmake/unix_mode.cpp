#include "tools/sfxmake/unix_mode.h"

#include <libdeflate.h>

#include "archive/zip_records.h"
#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

namespace {

constexpr uint16_t kRegularFile = 0100000;
constexpr unsigned kHostUnix = 3;

struct Block {
    uint16_t id;
    const uint8_t* data;
    size_t size;
};

// Calls visit for each well-formed block of the extra field until it returns true.
template <typename Visit> bool EachBlock(const std::string& extra, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(extra.data());
    constexpr size_t kHeader = zip::kExtraBlockHeaderSize;
    for (size_t at = 0; at + kHeader <= extra.size();) {
        size_t size = Load16(bytes + at + zip::kExtraBlockDataSize);
        if (at + kHeader + size > extra.size()) return false;
        if (visit(Block{Load16(bytes + at + zip::kExtraBlockId), bytes + at + kHeader, size}))
            return true;
        at += kHeader + size;
    }
    return false;
}

} // namespace

std::string AsiUnixField(uint16_t permissions) {
    uint8_t data[zip::kAsiFixedSize] = {};
    Store16(data + zip::kAsiMode,
            static_cast<uint16_t>(kRegularFile | (permissions & zip::kAsiPermissionBits)));
    // The size (no link's target), UID and GID stay 0.
    const uint8_t* covered = data + zip::kAsiMode;
    Store32(data + zip::kAsiCrc, static_cast<uint32_t>(libdeflate_crc32(
                                     0, covered, zip::kAsiFixedSize - zip::kAsiMode)));
    std::vector<uint8_t> field;
    Put16(field, zip::kAsiUnixId);
    Put16(field, static_cast<uint16_t>(zip::kAsiFixedSize));
    field.insert(field.end(), data, data + zip::kAsiFixedSize);
    return std::string(field.begin(), field.end());
}

std::optional<uint16_t> FindAsiUnixMode(const std::string& extra) {
    std::optional<uint16_t> mode;
    EachBlock(extra, [&](const Block& block) {
        if (block.id != zip::kAsiUnixId || block.size < zip::kAsiFixedSize) return false;
        uint32_t crc = static_cast<uint32_t>(
            libdeflate_crc32(0, block.data + zip::kAsiMode, block.size - zip::kAsiMode));
        if (crc != Load32(block.data + zip::kAsiCrc)) return false;
        mode = Load16(block.data + zip::kAsiMode);
        return true;
    });
    return mode;
}

bool HasAsiUnixField(const std::string& extra) {
    return EachBlock(extra, [](const Block& block) { return block.id == zip::kAsiUnixId; });
}

std::optional<uint16_t> CentralUnixMode(uint16_t versionMadeBy, uint32_t externalAttributes) {
    auto mode = static_cast<uint16_t>(externalAttributes >> 16);
    // The high byte names the host: 0x0314 gives 3. Attributes of 0x81A40000 then yield mode
    // 0100644, while a mode of 0 counts as none.
    if (versionMadeBy >> 8 != kHostUnix || mode == 0) return std::nullopt;
    return mode;
}

} // namespace sfxmake
