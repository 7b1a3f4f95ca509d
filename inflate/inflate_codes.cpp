// The literal/length/distance loop of the Huffman-coded blocks: the decoder's hot path.
#include <cstring>

#include "archive/buffered_io.h"
#include "inflate/bit_input.h"
#include "inflate/blocks.h"
#include "inflate/window_copy.h"

namespace sfx {

namespace {

// A fast step writes at most three literals, or a longest match, whose copy reads and writes the
// 32 bytes after the match's end too (window_copy.h); it takes one refill of up to seven bytes,
// which loads eight. A refill leaves 56 bits or more: three first-level literal codes, with room
// for the next lookup, or a length and distance pair, which takes at most 48.
constexpr unsigned kMaxMatch = 258;
constexpr unsigned kFastWindowLimit = kWindowSize - kMaxMatch - 32;
constexpr unsigned kFastInputBytes = 8;
// FastSteps starts with a refill of its own, which may take seven bytes before the first step.
constexpr unsigned kFastEntryBytes = kFastInputBytes + 7;

// The masks of the low n bits, n = 0..28 (the most a length or distance entry consumes): one
// load where a shift would take three steps.
constexpr uint32_t kLowBits[29] = {0x0,      0x1,       0x3,       0x7,       0xF,      0x1F,
                                   0x3F,     0x7F,      0xFF,      0x1FF,     0x3FF,    0x7FF,
                                   0xFFF,    0x1FFF,    0x3FFF,    0x7FFF,    0xFFFF,   0x1FFFF,
                                   0x3FFFF,  0x7FFFF,   0xFFFFF,   0x1FFFFF,  0x3FFFFF, 0x7FFFFF,
                                   0xFFFFFF, 0x1FFFFFF, 0x3FFFFFF, 0x7FFFFFF, 0xFFFFFFF};

// An entry as one word: bits in bits 0-7, op in 8-15, value in 16-31, as HuffmanEntry lays it
// out in memory on a little-endian machine.
inline uint32_t EntryWord(const HuffmanEntry* entry) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return entry->bits | entry->op << 8 | static_cast<uint32_t>(entry->value) << 16;
#else
    uint32_t word;
    std::memcpy(&word, entry, sizeof word);
    return word;
#endif
}
inline unsigned BitsOf(uint32_t word) {
    return word & 0xFF;
}
inline unsigned OpOf(uint32_t word) {
    return (word >> 8) & 0xFF;
}
inline unsigned ValueOf(uint32_t word) {
    return word >> 16;
}
// A literal's entry is the one whose word is negative (kLiteralFlag).
inline bool IsLiteral(uint32_t word) {
    return static_cast<int32_t>(word) < 0;
}
// The value of a length or distance entry whose bits were taken from before: its base plus the
// extra bits that follow its code bits.
inline unsigned LengthOrDistance(uint32_t word, uint32_t before) {
    return ValueOf(word) + ((before & kLowBits[BitsOf(word)]) >> OpOf(word));
}

// The block loop's state, in the locals of whichever step runs.
struct CodeLoop {
    const HuffmanEntry* literalTable;
    const HuffmanEntry* distanceTable; // kNoDistanceCode when the block has none
    uint32_t literalMask;
    uint32_t distanceMask;
    uint64_t buffer;
    unsigned count;
    unsigned padding;
    const uint8_t* in;
    unsigned left;
    unsigned pos;
    bool wrapped;
};

// The table of a block without a distance code: any length then finds an invalid code.
const HuffmanEntry kNoDistanceCode[1] = {{0, kOpInvalid, 0}};

enum class StepsEnd { kGoOn, kBlockEnd, kFault };

// A copy whose source crosses the window's end, byte by byte, the source wrapping to position 0.
// The destination ends before the window's end.
void CopyAcrossSourceEnd(uint8_t* window, unsigned pos, unsigned distance, unsigned length) {
    unsigned from = (pos - distance) & (kWindowSize - 1);
    for (unsigned i = 0; i < length; ++i) {
        window[pos + i] = window[from];
        from = (from + 1) & (kWindowSize - 1);
    }
}

// Fast steps while a whole step fits in the window and the input holds the bytes of two refills:
// neither is tested inside, and the input cannot run out (so no padding is taken in). The input
// is tracked by its position alone, and left worked out after.
__attribute__((noinline)) StepsEnd FastSteps(CodeLoop& loop) {
    const HuffmanEntry* const literals = loop.literalTable;
    const HuffmanEntry* const distances = loop.distanceTable;
    const uint32_t literalMask = loop.literalMask;
    const uint32_t distanceMask = loop.distanceMask;
    uint64_t buffer = loop.buffer;
    unsigned count = loop.count;
    const uint8_t* in = loop.in;
    const uint8_t* const inputEnd = in + loop.left;
    const uint8_t* const fastInputEnd = inputEnd - kFastInputBytes;
    uint8_t* const window = slidingWindow;
    uint8_t* out = window + loop.pos;
    uint8_t* const fastOutputEnd = window + kFastWindowLimit;
    const bool wrapped = loop.wrapped;
    const uintptr_t aheadOffset = wrapped ? kWindowSize : uintptr_t{1} << 30;
    const uintptr_t sourceLimit = reinterpret_cast<uintptr_t>(window) + kWindowSize - 32;
    StepsEnd end = StepsEnd::kGoOn;

    // Only the low byte of count is the count of bits: an entry's bits are taken off by
    // subtracting the whole entry word, whose higher bytes carry into count's higher bytes alone.
    // A refill makes it 56 to 63: the whole bytes that fit below bit 64 are taken.
    auto refill = [&] {
        uint64_t word;
        std::memcpy(&word, in, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        buffer |= word << (count & 63);
        in += 7 - ((count >> 3) & 7);
        count |= 56;
    };
    // The bits of an entry: the shift takes the entry's low byte, which is at most 28.
    auto dropCode = [&](uint32_t word) {
        buffer >>= (word & 63);
        count -= word;
    };
    auto low = [&](unsigned n) { return static_cast<uint32_t>(buffer) & kLowBits[n]; };
    auto lookUpLiteral = [&] {
        return EntryWord(literals + (static_cast<uint32_t>(buffer) & literalMask));
    };

    // The next code's entry is looked up as soon as its bits are there, so that the load overlaps
    // the work of the current step (a copy, above all), and before the refill: after a refill all
    // 64 bits of buffer are those of the input, and a step takes at most 48 of them, which leaves
    // more than a first-level width. A refill only adds bits above count, so the entry stays right.
    refill();
    uint32_t entry = lookUpLiteral();
    do {
        // Every entry's bits go at once, before what it is is known: a link's index width, a
        // literal's code, a length's code and extra bits.
        auto before = static_cast<uint32_t>(buffer);
        dropCode(entry);
        if (IsLiteral(entry)) {
            // Up to two more literals fit in the bits left; a length and distance pair may not.
            *out++ = static_cast<uint8_t>(ValueOf(entry));
            entry = lookUpLiteral();
            if (IsLiteral(entry)) {
                dropCode(entry);
                *out++ = static_cast<uint8_t>(ValueOf(entry));
                entry = lookUpLiteral();
                if (IsLiteral(entry)) {
                    dropCode(entry);
                    *out++ = static_cast<uint8_t>(ValueOf(entry));
                    entry = lookUpLiteral();
                }
            }
            refill();
            continue;
        }
        unsigned op = OpOf(entry);
        while (op > kOpLinkBase) {
            if (op == kOpInvalid) {
                end = StepsEnd::kFault;
                goto leave;
            }
            entry = EntryWord(literals + ValueOf(entry) + low(op - kOpLinkBase));
            before = static_cast<uint32_t>(buffer);
            dropCode(entry);
            op = OpOf(entry);
        }
        if (op < kOpLiteral) {
            // The code and extra bits of the length went in one shift, and so do the distance's.
            unsigned length = LengthOrDistance(entry, before);
            entry = EntryWord(distances + (static_cast<uint32_t>(buffer) & distanceMask));
            op = OpOf(entry);
            while (op > kOpLinkBase) {
                if (op == kOpInvalid) {
                    end = StepsEnd::kFault;
                    goto leave;
                }
                dropCode(entry);
                entry = EntryWord(distances + ValueOf(entry) + low(op - kOpLinkBase));
                op = OpOf(entry);
            }
            before = static_cast<uint32_t>(buffer);
            dropCode(entry);
            unsigned distance = LengthOrDistance(entry, before);
            entry = lookUpLiteral();
            refill();
            auto pos = static_cast<unsigned>(out - window);
            auto source = reinterpret_cast<uintptr_t>(out) - distance;
            // All ones where the source lies before the window's start; no branch, since which
            // way it goes follows the data.
            auto early = static_cast<uintptr_t>((static_cast<int64_t>(pos) - distance) >> 63);
            uintptr_t round = aheadOffset & early;
            source += round;
            if (source + length <= sourceLimit) {
                // The copies may write past the match; the bytes there are put back after, as
                // they may be the oldest of the window that a later match reaches back to.
                window_copy::Piece ahead = window_copy::LoadPiece(out + length);
                window_copy::Piece further = window_copy::LoadPiece(out + length + 16);
                if (distance >= 16 || round != 0)
                    CopyPiecesOver(out, reinterpret_cast<const uint8_t*>(source), length);
                else
                    CopyPeriodOver(out, distance, length);
                window_copy::StorePiece(out + length, ahead);
                window_copy::StorePiece(out + length + 16, further);
            } else {
                if (!wrapped) {
                    end = StepsEnd::kFault;
                    goto leave;
                }
                // A source ahead that may run on from 0.
                unsigned from = pos + kWindowSize - distance;
                if (from + length + 15 <= kWindowSize)
                    CopyPieces(out, window + from, length);
                else
                    CopyAcrossSourceEnd(window, pos, distance, length);
            }
            out += length;
        } else if (op == kOpLiteral) {
            *out++ = static_cast<uint8_t>(ValueOf(entry));
            entry = lookUpLiteral();
            refill();
        } else {
            end = op == kOpEndOfBlock ? StepsEnd::kBlockEnd : StepsEnd::kFault;
            goto leave;
        }
    } while (out <= fastOutputEnd && in <= fastInputEnd);
leave:
    loop.buffer = buffer;
    loop.count = count & 0xFF;
    loop.in = in;
    loop.left = static_cast<unsigned>(inputEnd - in);
    loop.pos = static_cast<unsigned>(out - window);
    return end;
}

// One step with every test: near the window's end, and near or past the input's end. Copies go
// byte by byte, in runs that end where the source or the destination reaches the window's end.
StepsEnd CarefulStep(CodeLoop& loop) {
    BitInput bits{loop.buffer, loop.count, loop.padding, loop.in, loop.left};
    StepsEnd end = StepsEnd::kFault;
    uint8_t* const window = slidingWindow;
    unsigned pos = loop.pos;
    auto lookUp = [&](const HuffmanEntry* table, uint32_t mask, uint32_t& entry) {
        entry = EntryWord(table + (bits.Low() & mask));
        unsigned op = OpOf(entry);
        while (op > kOpLinkBase) {
            if (op == kOpInvalid) return false;
            bits.Drop(BitsOf(entry));
            entry = EntryWord(table + ValueOf(entry) + bits.Peek(op - kOpLinkBase));
            op = OpOf(entry);
        }
        return true;
    };
    auto take = [&](uint32_t entry) {
        unsigned taken = LengthOrDistance(entry, bits.Low());
        bits.Drop(BitsOf(entry));
        return taken;
    };

    if (pos == kWindowSize) {
        if (bits.Overrun()) goto leave;
        FlushWindow(kWindowSize);
        windowWrapped = loop.wrapped = true;
        pos = 0;
        end = StepsEnd::kGoOn;
        goto leave;
    }
    {
        // One refill serves the longest literal, or a whole length and distance pair.
        if (!bits.Need(kMaxStepBits)) goto leave;
        uint32_t entry;
        if (!lookUp(loop.literalTable, loop.literalMask, entry)) goto leave;
        unsigned op = OpOf(entry);
        if (op >= kOpLiteral) {
            bits.Drop(BitsOf(entry));
            if (op == kOpLiteral) {
                window[pos++] = static_cast<uint8_t>(ValueOf(entry));
                end = StepsEnd::kGoOn;
            } else if (!bits.Overrun()) {
                end = StepsEnd::kBlockEnd;
            }
            goto leave;
        }
        unsigned length = take(entry);
        if (!lookUp(loop.distanceTable, loop.distanceMask, entry)) goto leave;
        unsigned distance = take(entry);
        if (distance > pos && !loop.wrapped) goto leave;

        unsigned from = (pos - distance) & (kWindowSize - 1);
        while (length > 0) {
            unsigned run = kWindowSize - (from > pos ? from : pos);
            if (run > length) run = length;
            for (unsigned i = 0; i < run; ++i)
                window[pos + i] = window[from + i];
            pos += run;
            from = (from + run) & (kWindowSize - 1);
            length -= run;
            if (pos == kWindowSize) {
                if (bits.Overrun()) goto leave;
                FlushWindow(kWindowSize);
                windowWrapped = loop.wrapped = true;
                pos = 0;
            }
        }
        end = StepsEnd::kGoOn;
    }
leave:
    loop.buffer = bits.buffer;
    loop.count = bits.count;
    loop.padding = bits.padding;
    loop.in = bits.pos;
    loop.left = bits.left;
    loop.pos = pos;
    return end;
}

} // namespace

InflateResult InflateCodes(const HuffmanEntry* literalTable, const HuffmanEntry* distanceTable,
                           unsigned literalBits, unsigned distanceBits) {
    // A block may call for a code whose lengths were all 0, so that it has no table. There is
    // nothing to decode such a symbol with: the block is a data error.
    if (literalTable == nullptr) return kInflateDataError;

    BitInput start;
    start.Load();
    if (distanceTable == nullptr) {
        distanceTable = kNoDistanceCode;
        distanceBits = 0;
    }
    CodeLoop loop{literalTable,
                  distanceTable,
                  (1u << literalBits) - 1,
                  (1u << distanceBits) - 1,
                  start.buffer,
                  start.count,
                  start.padding,
                  start.pos,
                  start.left,
                  windowPos,
                  windowWrapped};
    StepsEnd end;
    do {
        end = StepsEnd::kGoOn;
        if (loop.pos <= kFastWindowLimit && loop.left >= kFastEntryBytes) end = FastSteps(loop);
        if (end == StepsEnd::kGoOn) end = CarefulStep(loop);
    } while (end == StepsEnd::kGoOn);

    BitInput finish{loop.buffer, loop.count, loop.padding, loop.in, loop.left};
    finish.StoreInput();
    if (end != StepsEnd::kBlockEnd) return kInflateDataError;
    finish.StoreBits();
    windowPos = static_cast<uint16_t>(loop.pos);
    return kInflateOk;
}

} // namespace sfx
