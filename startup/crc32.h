// CRC-32 as ZIP uses it: reflected polynomial 0xEDB88320. The preset (0xFFFFFFFF) and the final
// complement belong to the callers.
#pragma once

#include <cstdint>

namespace sfx {

extern uint32_t Crc32Table[256];
extern uint32_t runningCrc;

// Fills Crc32Table, and the tables of the word-at-a-time path; the first step of start-up.
void BuildCrc32Table();
// Advances runningCrc over count bytes at data. The count is 32 bits wide, so that the self-check
// runs over a covered region larger than 64 KB in one call.
void Crc32Update(const uint8_t* data, uint32_t count);

// The ways Crc32Update may take, for tests and benchmarks: one table lookup per byte; eight bytes
// per step through eight tables; and, where the processor multiplies without carries, 64 bytes
// per step by folding (the rest through the tables). Each advances crc over count bytes and
// returns it, with the same result.
uint32_t Crc32Bytewise(uint32_t crc, const uint8_t* data, uint32_t count);
uint32_t Crc32Sliced(uint32_t crc, const uint8_t* data, uint32_t count);
uint32_t Crc32Folded(uint32_t crc, const uint8_t* data, uint32_t count);
bool Crc32HasFolding();

} // namespace sfx
