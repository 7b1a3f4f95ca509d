#include "startup/crc32.h"

namespace sfx {

// Kept out of the initialised data: built at start-up, so it costs no bytes in the file.
uint32_t Crc32Table[256];
uint32_t runningCrc;

void BuildCrc32Table() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        Crc32Table[i] = c;
    }
}

void Crc32Update(const uint8_t* data, uint16_t count) {
    uint32_t c = runningCrc;
    for (uint16_t i = 0; i < count; ++i) c = (c >> 8) ^ Crc32Table[(c ^ data[i]) & 0xFF];
    runningCrc = c;
}

} // namespace sfx
