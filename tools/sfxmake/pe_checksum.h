// The CheckSum of a PE program's optional header, as Windows' image tools and the signing tools
// compute it over the whole file: the file's 16-bit little-endian words summed, each carry out of
// the 16 bits added back in, with the CheckSum field itself taken as zero, plus the file's
// length. Windows checks it only for drivers and system files, but signing tools and scanners
// look at it, and an honest value costs one read of the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfxmake {

class PeCheckSum {
  public:
    // checkSumAt: the field's offset in the file (startup/pe_image.h).
    explicit PeCheckSum(uint64_t checkSumAt) : checkSumAt_(checkSumAt) {}
    // The file's bytes, in order from its first.
    void Add(const uint8_t* bytes, size_t count);
    // The CheckSum of the bytes added so far, as the whole file.
    uint32_t Value() const;

  private:
    uint64_t checkSumAt_;
    uint64_t length_ = 0;
    uint64_t sum_ = 0; // of the words, carries not yet added back
};

} // namespace sfxmake
