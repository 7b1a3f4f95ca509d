// The builder's byte order: the loads and stores of the file records (archive/little_endian.h),
// and appenders for the records it assembles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/little_endian.h"

namespace sfxmake {

using sfx::Load16;
using sfx::Load32;
using sfx::Load64;
using sfx::Store16;
using sfx::Store32;
using sfx::Store64;

// Appends to a record that is being assembled.
inline void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void Put64(std::vector<uint8_t>& out, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutBytes(std::vector<uint8_t>& out, const std::string& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace sfxmake
