#include "tools/sfxmake/zip64_values.h"

#include <initializer_list>

#include "archive/zip_records.h"
#include "tools/sfxmake/byte_order.h"

namespace sfxmake {

std::string ApplyZip64Block(const std::string& extra, Zip64Values& values, bool* found) {
    if (found != nullptr) *found = false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(extra.data());
    for (size_t at = 0; at + zip::kExtraBlockHeaderSize <= extra.size();) {
        const uint8_t* block = bytes + at;
        size_t length = Load16(block + zip::kExtraBlockDataSize);
        if (at + zip::kExtraBlockHeaderSize + length > extra.size()) break;
        at += zip::kExtraBlockHeaderSize + length;
        if (Load16(block + zip::kExtraBlockId) != zip::kZip64ExtraId) continue;
        if (found != nullptr) *found = true;
        const uint8_t* field = block + zip::kExtraBlockHeaderSize;
        const uint8_t* end = field + length;
        for (uint64_t* value : {&values.size, &values.compressed, &values.offset}) {
            if (*value != zip::kZip64Marker32) continue;
            if (end - field < zip::kZip64ValueSize) return "has a damaged ZIP64 extra field";
            *value = Load64(field);
            field += zip::kZip64ValueSize;
        }
        if (values.disk == zip::kZip64Marker16 && end - field >= 4) values.disk = Load32(field);
        return {};
    }
    for (uint64_t value : {values.size, values.compressed, values.offset})
        if (value == zip::kZip64Marker32)
            return "has the ZIP64 marker in its sizes or offset but no ZIP64 extra field";
    return {};
}

} // namespace sfxmake
