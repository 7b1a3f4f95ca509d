// CRC-32 as ZIP uses it: reflected polynomial 0xEDB88320. The preset (0xFFFFFFFF) and the final
// complement belong to the callers.
#pragma once

#include <cstdint>

namespace sfx {

extern uint32_t Crc32Table[256];
extern uint32_t runningCrc;

// Fills Crc32Table, and the tables of the word-at-a-time path; the first step of start-up.
void BuildCrc32Table();
// Advances runningCrc over count bytes at data.
void Crc32Update(const uint8_t* data, uint16_t count);

// The two ways Crc32Update may take, for tests and benchmarks: one table lookup per byte, and
// eight bytes per step through eight tables. Both advance crc over count bytes and return it.
uint32_t Crc32Bytewise(uint32_t crc, const uint8_t* data, uint32_t count);
uint32_t Crc32Sliced(uint32_t crc, const uint8_t* data, uint32_t count);

} // namespace sfx
