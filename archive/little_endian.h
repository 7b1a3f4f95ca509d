// Little-endian loads and stores for the file records (the ZIP records, the program's header
// record). Records are always read field by field at named offsets, never by laying a struct over
// the bytes, which would depend on alignment and byte order.
#pragma once

#include <cstdint>

namespace sfx {

inline uint16_t Load16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t Load32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint64_t Load64(const uint8_t* p) {
    return uint64_t{Load32(p)} | uint64_t{Load32(p + 4)} << 32;
}

inline void Store16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void Store32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void Store64(uint8_t* p, uint64_t value) {
    Store32(p, static_cast<uint32_t>(value));
    Store32(p + 4, static_cast<uint32_t>(value >> 32));
}

} // namespace sfx
