// The literal/length/distance loop of the Huffman-coded blocks: the decoder's hot path.
#include <cstring>

#include "archive/buffered_io.h"
#include "inflate/bit_input.h"
#include "inflate/blocks.h"

namespace sfx {

namespace {

// A fast step writes at most two literals and a longest match (or three literals) and takes at
// most two refills of up to seven bytes, each loading eight. Three first-level literal codes fit in
// the 56 bits of a refill with room for the next lookup; a length and distance pair takes 48.
constexpr unsigned kMaxMatch = 258;
constexpr unsigned kFastWindowLimit = kWindowSize - 2 - kMaxMatch;
constexpr unsigned kFastInputBytes = 16;

inline void CopyWord(uint8_t* to, const uint8_t* from) {
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

// Copies count bytes forward from a source at least eight bytes away from to, on either side:
// each word's source is complete before the word is written, the last word included, which
// overlaps the one before it, and no write reaches a source byte not yet read.
inline void CopyApart(uint8_t* to, const uint8_t* from, unsigned count) {
    if (count >= 8) {
        unsigned done = 0;
        for (; done + 8 <= count; done += 8)
            CopyWord(to + done, from + done);
        if (done < count) CopyWord(to + count - 8, from + count - 8);
    } else if (count >= 4) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else {
        for (unsigned i = 0; i < count; ++i)
            to[i] = from[i];
    }
}

// Copies count bytes from distance bytes behind to (distance >= 1), with the effect of copying one
// byte after the other: where the distance is shorter than the count, the bytes just written are
// read again. Never writes outside the count bytes at to, since the window ahead of a copy still
// holds bytes that later copies may reach back to.
inline void CopyBehind(uint8_t* to, unsigned distance, unsigned count) {
    const uint8_t* from = to - distance;
    if (distance >= 8) {
        CopyApart(to, from, count);
        return;
    }
    if (distance == 1) {
        std::memset(to, *from, count);
        return;
    }
    // A short period: the first eight bytes one by one, then words that repeat the pattern a
    // whole number of periods further on, each read from what the word before it wrote.
    unsigned head = count < 8 ? count : 8;
    for (unsigned i = 0; i < head; ++i)
        to[i] = from[i];
    if (count <= 8) return;
    const unsigned stride = distance * (8 / distance);
    uint8_t* const end = to + count;
    uint8_t* at = to + stride;
    for (; at + 8 <= end; at += stride)
        CopyWord(at, at - stride);
    for (; at < end; ++at)
        *at = *(at - distance);
}

// A match of length bytes at pos, distance bytes back (at most pos until the window has wrapped),
// that ends within the window. Its source may lie at the window's end, written in the round
// before this one, and run on from position 0.
inline void CopyMatch(uint8_t* window, unsigned pos, unsigned distance, unsigned length) {
    uint8_t* to = window + pos;
    if (distance <= pos) {
        CopyBehind(to, distance, length);
        return;
    }
    // The source lies ahead of the destination, so copying forward reads each byte before it is
    // overwritten.
    unsigned from = pos + kWindowSize - distance;
    unsigned beforeEnd = kWindowSize - from;
    if (beforeEnd >= length) {
        if (kWindowSize - distance >= 8)
            CopyApart(to, window + from, length);
        else
            std::memmove(to, window + from, length);
        return;
    }
    std::memmove(to, window + from, beforeEnd);
    CopyBehind(to + beforeEnd, pos + beforeEnd, length - beforeEnd);
}

} // namespace

InflateResult InflateCodes(const HuffmanEntry* literalTable, const HuffmanEntry* distanceTable,
                           unsigned literalBits, unsigned distanceBits) {
    // A block may call for a code whose lengths were all 0, so that it has no table. There is
    // nothing to decode such a symbol with: the block is a data error.
    if (literalTable == nullptr) return kInflateDataError;

    // The bit state and input position live in plain locals, so that the compiler can keep them
    // in registers; only the rare slow refill goes through a BitInput in memory.
    BitInput start;
    start.Load();
    uint64_t buffer = start.buffer;
    unsigned count = start.count;
    unsigned padding = start.padding;
    const uint8_t* in = start.pos;
    unsigned left = start.left;
    auto refill = [&]() -> bool {
        if (left >= 8) {
            LoadWord(buffer, count, in, left);
            return true;
        }
        BitInput slow{buffer, count, padding, in, left};
        bool ok = slow.FillSlowly();
        buffer = slow.buffer;
        count = slow.count;
        padding = slow.padding;
        in = slow.pos;
        left = slow.left;
        return ok;
    };
    auto drop = [&](unsigned n) {
        buffer >>= n;
        count -= n;
    };
    auto low = [&](unsigned n) { return static_cast<uint32_t>(buffer) & ((1u << n) - 1); };

    uint8_t* const window = slidingWindow;
    unsigned pos = windowPos;
    bool wrapped = windowWrapped;
    const uint32_t literalMask = (1u << literalBits) - 1;
    const uint32_t distanceMask = (1u << distanceBits) - 1;
    InflateResult result = kInflateDataError;
    const HuffmanEntry* entry;
    unsigned op;

    for (;;) {
        // The fast loop: while a whole step fits in the window and the input holds the bytes of
        // two refills, neither is tested inside it, and the input cannot run out (so no padding
        // has been taken in). The input is tracked by its position alone, left worked out after.
        if (pos <= kFastWindowLimit && left >= kFastInputBytes) {
            const uint8_t* const inputEnd = in + left;
            const uint8_t* const fastInputEnd = inputEnd - kFastInputBytes;
            // count becomes 56 to 63: the whole bytes that fit below bit 64 are taken.
            auto refillFast = [&] {
                uint64_t word;
                std::memcpy(&word, in, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
                word = __builtin_bswap64(word);
#endif
                buffer |= word << count;
                in += (63 - count) >> 3;
                count |= 56;
            };
            bool blockEnded = false; // at its end-of-block code, or at a fault
            // The next code's entry is looked up as soon as its bits are there, so that the load
            // overlaps the work of the current step (a copy, above all). A refill only adds bits
            // above count, so an entry looked up before it stays right.
            refillFast();
            entry = literalTable + (static_cast<uint32_t>(buffer) & literalMask);
            do {
                op = entry->op;
                if (op == kOpLiteral) {
                    // Up to two more literals fit in the bits left; a length and distance pair
                    // may not.
                    drop(entry->bits);
                    window[pos++] = static_cast<uint8_t>(entry->value);
                    entry = literalTable + (static_cast<uint32_t>(buffer) & literalMask);
                    op = entry->op;
                    if (op == kOpLiteral) {
                        drop(entry->bits);
                        window[pos++] = static_cast<uint8_t>(entry->value);
                        entry = literalTable + (static_cast<uint32_t>(buffer) & literalMask);
                        op = entry->op;
                        if (op == kOpLiteral) {
                            drop(entry->bits);
                            window[pos++] = static_cast<uint8_t>(entry->value);
                            refillFast();
                            entry = literalTable + (static_cast<uint32_t>(buffer) & literalMask);
                            continue;
                        }
                    }
                    refillFast();
                }
                while (op > kOpLinkBase) {
                    if (op == kOpInvalid) goto fastEnd;
                    drop(entry->bits);
                    entry = literalTable + entry->value + low(op - kOpLinkBase);
                    op = entry->op;
                }
                drop(entry->bits);
                if (op == kOpLiteral) {
                    window[pos++] = static_cast<uint8_t>(entry->value);
                    refillFast();
                    entry = literalTable + (static_cast<uint32_t>(buffer) & literalMask);
                    continue;
                }
                if (op == kOpEndOfBlock) {
                    result = kInflateOk;
                    goto fastEnd;
                }
                unsigned length = entry->value + low(op);
                drop(op);
                if (distanceTable == nullptr) goto fastEnd; // a length with no distance code
                entry = distanceTable + (static_cast<uint32_t>(buffer) & distanceMask);
                op = entry->op;
                while (op > kOpLinkBase) {
                    if (op == kOpInvalid) goto fastEnd;
                    drop(entry->bits);
                    entry = distanceTable + entry->value + low(op - kOpLinkBase);
                    op = entry->op;
                }
                drop(entry->bits);
                unsigned distance = entry->value + low(op);
                drop(op);
                // Before its first wrap the window behind pos holds bytes of earlier streams.
                if (distance > pos && !wrapped) goto fastEnd;
                refillFast();
                entry = literalTable + (static_cast<uint32_t>(buffer) & literalMask);
                CopyMatch(window, pos, distance, length);
                pos += length;
            } while (pos <= kFastWindowLimit && in <= fastInputEnd);
            if (false) {
            fastEnd:
                blockEnded = true;
            }
            left = static_cast<unsigned>(inputEnd - in);
            if (blockEnded) break;
        }

        // One step with every test: near the window's end, and near or past the input's end.
        if (pos == kWindowSize) {
            if (count < padding) break;
            FlushWindow(kWindowSize);
            windowWrapped = wrapped = true;
            pos = 0;
            continue;
        }
        // One refill serves the longest literal, or a whole length and distance pair.
        if (count < kMaxStepBits && !refill()) break;
        entry = literalTable + (static_cast<uint32_t>(buffer) & literalMask);
        op = entry->op;
        while (op > kOpLinkBase) {
            if (op == kOpInvalid) goto done;
            drop(entry->bits);
            entry = literalTable + entry->value + low(op - kOpLinkBase);
            op = entry->op;
        }
        drop(entry->bits);
        if (op == kOpLiteral) {
            window[pos++] = static_cast<uint8_t>(entry->value);
            continue;
        }
        if (op == kOpEndOfBlock) {
            if (count >= padding) result = kInflateOk;
            break;
        }

        unsigned length = entry->value + low(op);
        drop(op);
        if (distanceTable == nullptr) break;
        entry = distanceTable + (static_cast<uint32_t>(buffer) & distanceMask);
        op = entry->op;
        while (op > kOpLinkBase) {
            if (op == kOpInvalid) goto done;
            drop(entry->bits);
            entry = distanceTable + entry->value + low(op - kOpLinkBase);
            op = entry->op;
        }
        drop(entry->bits);
        unsigned distance = entry->value + low(op);
        drop(op);
        if (distance > pos && !wrapped) break;

        // In runs that end where the source or the destination reaches the window's end.
        unsigned from = (pos - distance) & (kWindowSize - 1);
        while (length > 0) {
            unsigned run = kWindowSize - (from > pos ? from : pos);
            if (run > length) run = length;
            if (from < pos) {
                CopyBehind(window + pos, pos - from, run);
            } else {
                std::memmove(window + pos, window + from, run);
            }
            pos += run;
            from = (from + run) & (kWindowSize - 1);
            length -= run;
            if (pos == kWindowSize) {
                if (count < padding) goto done;
                FlushWindow(kWindowSize);
                windowWrapped = wrapped = true;
                pos = 0;
            }
        }
    }
done:
    BitInput end{buffer, count, padding, in, left};
    end.StoreInput();
    if (result == kInflateOk) {
        end.StoreBits();
        windowPos = static_cast<uint16_t>(pos);
    }
    return result;
}

} // namespace sfx
