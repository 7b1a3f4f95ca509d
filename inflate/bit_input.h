// Bit input of the block routines: a working copy of the decoder's bit state and of the input
// position, kept in locals for the whole block and stored back when the block ends well.
#pragma once

#include <cstdint>
#include <cstring>

#include "archive/buffered_io.h"
#include "inflate/inflate.h"

namespace sfx {

// The longest step of a block loop: a 15-bit length code, 5 extra bits, a 15-bit distance code and
// 13 extra bits. One refill to this many bits serves a whole length and distance pair.
constexpr unsigned kMaxStepBits = 48;

// With at least eight bytes left: one eight-byte load, of which only the whole bytes that fit below
// bit 64 are counted as taken. The bits of the next byte that spill over are the same ones the
// next refill ORs in, so bits above the count stay those of the following input.
inline void LoadWord(uint64_t& buffer, unsigned& count, const uint8_t*& pos, unsigned& left) {
    uint64_t word;
    std::memcpy(&word, pos, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    buffer |= word << count;
    unsigned taken = (63 - count) >> 3;
    pos += taken;
    left -= taken;
    count += taken * 8;
}

struct BitInput {
    uint64_t buffer;
    unsigned count;
    unsigned padding;
    const uint8_t* pos;
    unsigned left;

    // Takes the working copies from the decoder state and the buffered input.
    void Load() {
        buffer = bitBuffer;
        count = bitCount;
        padding = paddingBits;
        pos = inputPos;
        left = inputLeft;
    }
    // The input position is handed back on every way out, the bit state only on success.
    void StoreInput() const {
        inputPos = pos;
        inputLeft = static_cast<uint16_t>(left);
    }
    void StoreBits() const {
        bitBuffer = buffer;
        bitCount = count;
        paddingBits = padding;
    }

    // True once a step has consumed bits that lie past the end of the input.
    bool Overrun() const { return count < padding; }

    // Makes at least n bits (n <= 56) available. False when the stream ran past the end of its
    // input: more than a table look-ahead would need has been taken from the padding.
    bool Need(unsigned n) {
        if (count >= n) return true;
        if (left >= 8) {
            LoadWord(buffer, count, pos, left);
            return true;
        }
        return FillSlowly();
    }

    uint32_t Low() const { return static_cast<uint32_t>(buffer); }
    uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(buffer) & ((1u << n) - 1); }
    void Drop(unsigned n) {
        buffer >>= n;
        count -= n;
    }

    // Byte by byte through NextByte, which refills from the file when the block is spent.
    bool FillSlowly();
};

} // namespace sfx
