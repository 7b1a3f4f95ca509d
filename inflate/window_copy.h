// The copies of the block loop inside the sliding window: a match's bytes from distance bytes
// behind. Copies go by pieces of 16 bytes (words of 8 for distances of 8 to 15).
//
// What a copy may do to the bytes just behind its count depends on the window's round. Once the
// stream has filled the window, the window ahead of the output position holds the bytes of the
// round before (the oldest 32 KB), which a later match may reach back to: the last piece of a copy
// then keeps the bytes it had beyond the count, the new bytes blended in under a mask. Before
// that, nothing of this stream lies ahead of the output and no match may reach there, so the last
// piece is written whole; the bytes beyond the count are written over by what follows.
#pragma once

#include <cstdint>
#include <cstring>

namespace sfx {

namespace window_copy {

typedef uint8_t Piece __attribute__((vector_size(16)));

inline Piece LoadPiece(const uint8_t* from) {
    Piece piece;
    std::memcpy(&piece, from, sizeof piece);
    return piece;
}
inline void StorePiece(uint8_t* to, Piece piece) {
    std::memcpy(to, &piece, sizeof piece);
}
inline uint64_t LoadWord(const uint8_t* from) {
    uint64_t word;
    std::memcpy(&word, from, sizeof word);
    return word;
}
inline void StoreWord(uint8_t* to, uint64_t word) {
    std::memcpy(to, &word, sizeof word);
}

// 16 bytes of ones, then 16 of zeros: the 16 bytes from 16 - n on select the first n of a piece.
inline constexpr uint8_t kFirstBytes[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// For a period of 1..7 bytes: the most whole periods that fit in a piece, in bytes.
inline constexpr uint8_t kPeriodsInPiece[8] = {0, 16, 16, 15, 16, 15, 12, 14};

// The last piece of a copy: the first count (1..16) bytes of piece at to. With keepAhead the
// other bytes of those 16 stay as they were; without, they are written too.
inline void PutLastPiece(uint8_t* to, Piece piece, unsigned count, bool keepAhead) {
    if (keepAhead) {
        Piece mask = LoadPiece(kFirstBytes + 16 - count);
        piece = (piece & mask) | (LoadPiece(to) & ~mask);
    }
    StorePiece(to, piece);
}

// The same for 8 bytes and a count of 1..8.
inline void PutLastWord(uint8_t* to, uint64_t word, unsigned count, bool keepAhead) {
    if (keepAhead) {
        uint64_t mask = ~uint64_t{0} >> (64 - 8 * count);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        mask = ~(~uint64_t{0} >> (8 * count));
#endif
        word = (word & mask) | (LoadWord(to) & ~mask);
    }
    StoreWord(to, word);
}

} // namespace window_copy

// Copies count bytes (count >= 1) from from to to, where the two never overlap within 16 bytes:
// from lies at least 16 bytes behind to, or anywhere ahead of it. Reads and writes whole pieces,
// so the 16 bytes from to + count - 1 on (written, and read with keepAhead) and from
// from + count - 1 on (read) must lie in the window.
inline void CopyPieces(uint8_t* to, const uint8_t* from, unsigned count, bool keepAhead) {
    using namespace window_copy;
    while (count > 16) {
        StorePiece(to, LoadPiece(from));
        to += 16;
        from += 16;
        count -= 16;
    }
    PutLastPiece(to, LoadPiece(from), count, keepAhead);
}

// Copies count bytes (count >= 1) from distance bytes behind to (distance 1..15), with the effect
// of copying one byte after the other: the bytes just written are read again, so the output
// repeats with the distance as its period. Reads and writes whole words and pieces, so the 16
// bytes from to + count - 1 on must lie in the window.
inline void CopyPeriod(uint8_t* to, unsigned distance, unsigned count, bool keepAhead) {
    using namespace window_copy;
    const uint8_t* from = to - distance;
    if (distance >= 8) {
        // Each word's source lies wholly behind it, written before it.
        while (count > 8) {
            StoreWord(to, LoadWord(from));
            to += 8;
            from += 8;
            count -= 8;
        }
        PutLastWord(to, LoadWord(from), count, keepAhead);
        return;
    }
    // Lay the period out once as a piece, then write that piece a whole number of periods further
    // on each time: each write continues the pattern where the last one ended its whole periods.
    Piece piece;
    if (distance == 1) {
        piece = Piece{} + from[0];
    } else {
        uint8_t pattern[16];
        unsigned i = 0;
        for (; i < distance; ++i)
            pattern[i] = from[i];
        // distance is 2 to 7 here, so the loop above has set pattern[0] to pattern[distance - 1].
        for (; i < 16; ++i)
            pattern[i] = pattern[i - distance]; // NOLINT(clang-analyzer-core.uninitialized.Assign)
        piece = LoadPiece(pattern);
    }
    const unsigned stride = kPeriodsInPiece[distance];
    while (count > 16) {
        StorePiece(to, piece);
        to += stride;
        count -= stride;
    }
    PutLastPiece(to, piece, count, keepAhead);
}

} // namespace sfx
