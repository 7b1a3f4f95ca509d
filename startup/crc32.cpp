#include "startup/crc32.h"

#include <cstring>

namespace sfx {

// Kept out of the initialised data: built at start-up, so it costs no bytes in the file.
uint32_t Crc32Table[256];
uint32_t runningCrc;

namespace {

// Crc32Slices[k][b] advances the register over byte b followed by k zero bytes, so that eight
// bytes can be folded in with eight independent lookups. Built with Crc32Table, also not stored.
uint32_t Crc32Slices[8][256];

} // namespace

void BuildCrc32Table() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        Crc32Table[i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = Crc32Table[i];
        Crc32Slices[0][i] = c;
        for (int k = 1; k < 8; ++k) {
            c = (c >> 8) ^ Crc32Table[c & 0xFF];
            Crc32Slices[k][i] = c;
        }
    }
}

uint32_t Crc32Bytewise(uint32_t crc, const uint8_t* data, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) crc = (crc >> 8) ^ Crc32Table[(crc ^ data[i]) & 0xFF];
    return crc;
}

uint32_t Crc32Sliced(uint32_t crc, const uint8_t* data, uint32_t count) {
    while (count >= 8) {
        uint32_t low;
        uint32_t high;
        std::memcpy(&low, data, 4);
        std::memcpy(&high, data + 4, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        low = __builtin_bswap32(low);
        high = __builtin_bswap32(high);
#endif
        low ^= crc;
        crc = Crc32Slices[7][low & 0xFF] ^ Crc32Slices[6][(low >> 8) & 0xFF] ^
              Crc32Slices[5][(low >> 16) & 0xFF] ^ Crc32Slices[4][low >> 24] ^
              Crc32Slices[3][high & 0xFF] ^ Crc32Slices[2][(high >> 8) & 0xFF] ^
              Crc32Slices[1][(high >> 16) & 0xFF] ^ Crc32Slices[0][high >> 24];
        data += 8;
        count -= 8;
    }
    return Crc32Bytewise(crc, data, count);
}

void Crc32Update(const uint8_t* data, uint16_t count) {
    runningCrc = Crc32Sliced(runningCrc, data, count);
}

} // namespace sfx
