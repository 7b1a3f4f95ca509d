// CRC-32 as ZIP uses it: reflected polynomial 0xEDB88320. The preset (0xFFFFFFFF) and the final
// complement belong to the callers.
#pragma once

#include <cstdint>

namespace sfx {

extern uint32_t Crc32Table[256];
extern uint32_t runningCrc;

// Fills Crc32Table; the first step of start-up.
void BuildCrc32Table();
// Advances runningCrc over count bytes at data.
void Crc32Update(const uint8_t* data, uint16_t count);

} // namespace sfx
