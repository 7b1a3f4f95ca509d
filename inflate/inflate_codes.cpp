// The literal/length/distance loop of the Huffman-coded blocks: the decoder's hot path.
#include <cstring>

#include "archive/buffered_io.h"
#include "inflate/bit_input.h"
#include "inflate/blocks.h"

namespace sfx {

namespace {

// Copies count bytes forward with the effect of copying one byte after the other: where the
// source lies less than a word behind the destination, the bytes just written are read again.
// Never writes outside the count bytes at to, since the window behind a run still holds bytes
// that later copies may reach back to.
inline void CopyForward(uint8_t* to, const uint8_t* from, unsigned count) {
    auto word = [](uint8_t* t, const uint8_t* f) {
        uint64_t w;
        std::memcpy(&w, f, 8);
        std::memcpy(t, &w, 8);
    };
    if (to > from && to - from >= 8) {
        // Each word's source was complete before the word is written, the last word included,
        // which overlaps the one before it.
        if (count >= 8) {
            unsigned done = 0;
            for (; done + 8 <= count; done += 8)
                word(to + done, from + done);
            if (done < count) word(to + count - 8, from + count - 8);
        } else if (count >= 4) {
            uint32_t head;
            uint32_t tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + count - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + count - 4, &tail, 4);
        } else {
            while (count-- > 0)
                *to++ = *from++;
        }
    } else if (to < from) {
        // The source lies at the window's end and the destination before it: copying forward
        // reads every byte before it is overwritten.
        std::memmove(to, from, count);
    } else if (to - from == 1) {
        std::memset(to, *from, count);
    } else {
        while (count-- > 0)
            *to++ = *from++;
    }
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
    const uint32_t literalMask = (1u << literalBits) - 1;
    const uint32_t distanceMask = (1u << distanceBits) - 1;
    InflateResult result = kInflateDataError;

    // The entry of the next code is looked up as soon as its bits are there, so that the load
    // overlaps the work of the current step (a copy, above all).
    if (count < kMaxStepBits && !refill()) goto done;
    const HuffmanEntry* entry;
    entry = literalTable + (static_cast<uint32_t>(buffer) & literalMask);
    for (;;) {
        unsigned op = entry->op;
        if (op == kOpLiteral) {
            drop(entry->bits);
            window[pos++] = static_cast<uint8_t>(entry->value);
            if (pos == kWindowSize) {
                if (count < padding) break;
                FlushWindow(kWindowSize);
                windowWrapped = true;
                pos = 0;
            }
            // One refill serves the longest literal, or a whole length and distance pair.
            if (count < kMaxStepBits && !refill()) break;
            entry = literalTable + (static_cast<uint32_t>(buffer) & literalMask);
            continue;
        }
        if (op > kOpLiteral) {
            if (op == kOpInvalid) break;
            drop(entry->bits);
            entry = entry->next + low(op - 16);
            continue;
        }
        drop(entry->bits);
        if (op == kOpEndOfBlock) {
            if (count >= padding) result = kInflateOk;
            break;
        }

        unsigned length = entry->value + low(op);
        drop(op);

        if (distanceTable == nullptr) break; // a length with no distance code: see above
        entry = distanceTable + (static_cast<uint32_t>(buffer) & distanceMask);
        op = entry->op;
        while (op > kOpLiteral) {
            if (op == kOpInvalid) goto done;
            drop(entry->bits);
            entry = entry->next + low(op - 16);
            op = entry->op;
        }
        drop(entry->bits);
        unsigned distance = entry->value + low(op);
        drop(op);

        if (count < kMaxStepBits && !refill()) break;
        entry = literalTable + (static_cast<uint32_t>(buffer) & literalMask);

        // Before its first wrap the window behind pos holds bytes of earlier streams.
        if (distance > pos && !windowWrapped) break;
        unsigned from = (pos - distance) & (kWindowSize - 1);
        while (length > 0) {
            unsigned run = kWindowSize - (from > pos ? from : pos);
            if (run > length) run = length;
            CopyForward(window + pos, window + from, run);
            pos += run;
            from = (from + run) & (kWindowSize - 1);
            length -= run;
            if (pos == kWindowSize) {
                if (count < padding) goto done;
                FlushWindow(kWindowSize);
                windowWrapped = true;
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
