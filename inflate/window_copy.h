// The copies of the block loop inside the sliding window: a match's bytes from distance bytes
// behind. Copies go by pieces of 16 bytes (words of 8 for distances of 8 to 15).
//
// Once the stream has filled the window, the window ahead of the output position holds the bytes
// of the round before (the oldest 32 KB), which a later match may reach back to. The fast loop's
// copies write whole pieces past the match's end and put back afterwards the 16 bytes that stood
// there; a copy whose source lies ahead, in the round before, blends its last piece in under a
// mask instead, since its source may be those very bytes.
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

// The last piece of a copy: the first count (1..16) bytes of piece at to; the other bytes of
// those 16 stay as they were.
inline void PutLastPiece(uint8_t* to, Piece piece, unsigned count) {
    Piece mask = LoadPiece(kFirstBytes + 16 - count);
    StorePiece(to, (piece & mask) | (LoadPiece(to) & ~mask));
}

} // namespace window_copy

// Copies count bytes (count >= 1) from from to to, where from lies anywhere ahead of to, and
// changes nothing beyond the count. Reads and writes whole pieces, so the 16 bytes from
// to + count - 1 on and from from + count - 1 on must lie in the window.
inline void CopyPieces(uint8_t* to, const uint8_t* from, unsigned count) {
    using namespace window_copy;
    while (count > 16) {
        StorePiece(to, LoadPiece(from));
        to += 16;
        from += 16;
        count -= 16;
    }
    PutLastPiece(to, LoadPiece(from), count);
}

// Copies count bytes, and no more, by pieces: where the window is handed on. The string
// instructions that memcpy may use for a copy of this size are several times slower on some
// processors (AMD EPYC among them) than a loop of 16-byte moves.
inline void CopyOut(uint8_t* to, const uint8_t* from, unsigned count) {
    using namespace window_copy;
    unsigned i = 0;
    for (; i + 16 <= count; i += 16)
        StorePiece(to + i, LoadPiece(from + i));
    for (; i < count; ++i)
        to[i] = from[i];
}

// The copies of the fast loop, which may write up to 15 bytes past to + count (the caller keeps
// what stood there, where it matters): no count is tested but the loop's own.
//
// CopyPiecesOver: from lies at least 16 bytes behind to, so each piece's source was written
// before it is read.
inline void CopyPiecesOver(uint8_t* to, const uint8_t* from, unsigned count) {
    using namespace window_copy;
    // Most matches are short: two pieces go without a test, and only longer ones loop.
    StorePiece(to, LoadPiece(from));
    StorePiece(to + 16, LoadPiece(from + 16));
    if (count <= 32) return;
    uint8_t* const end = to + count;
    to += 32;
    from += 32;
    do {
        StorePiece(to, LoadPiece(from));
        to += 16;
        from += 16;
    } while (to < end);
}

// CopyPeriodOver: count bytes from distance (1..15) bytes behind to, with the effect of copying
// one byte after the other, so that the output repeats with the distance as its period.
inline void CopyPeriodOver(uint8_t* to, unsigned distance, unsigned count) {
    using namespace window_copy;
    uint8_t* const end = to + count;
    if (distance >= 8) {
        // Each word's source lies wholly behind it, written before it.
        do {
            StoreWord(to, LoadWord(to - distance));
            to += 8;
        } while (to < end);
        return;
    }
    // Lay the period out once as a piece, then write that piece a whole number of periods further
    // on each time: each write continues the pattern where the last one ended its whole periods.
    const uint8_t* from = to - distance;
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
    do {
        StorePiece(to, piece);
        to += stride;
    } while (to < end);
}

} // namespace sfx
