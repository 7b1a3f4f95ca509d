#include "tools/sfxmake/pe_checksum.h"

namespace sfxmake {

void PeCheckSum::Add(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i, ++length_) {
        uint64_t byte = length_ - checkSumAt_ < 4 ? 0 : bytes[i];
        sum_ += (length_ & 1) != 0 ? byte << 8 : byte;
    }
}

uint32_t PeCheckSum::Value() const {
    uint64_t sum = sum_;
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + length_);
}

} // namespace sfxmake
