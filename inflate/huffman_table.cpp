// BuildHuffmanTable and FreeHuffmanTable: canonical codes into multi-level lookup tables.
#include "inflate/huffman_table.h"

#include "platform/kernel.h"
#include "startup/abort.h"

namespace sfx {

const char kNotEnoughMemoryText[] = "not enough memory";

namespace {

// Every table is one block: the chain entry, then the 2^width entries of the table proper. A
// reference to a table designates its first entry proper, so the chain entry sits just before it.
constexpr unsigned kMaxBlockEntries = 0xFFFF / sizeof(HuffmanEntry); // LocalAlloc's limit
constexpr unsigned kMaxTableBits =
    9; // the widest request, and the widest table a complete code gets
static_assert((1u << kMaxTableBits) + 1 <= kMaxBlockEntries,
              "the widest table must fit one heap block");

// Tables nest at most this deep for every width used; each level above the last consumes the full
// first-level width, so deeper levels need codes longer than 15 bits.
constexpr int kMaxLevels = 16;

HuffmanEntry* AllocateTable(unsigned width, HuffmanEntry* first) {
    unsigned entries = (1u << width) + 1;
    auto* block = static_cast<HuffmanEntry*>(
        win::LocalAlloc(win::LMEM_FIXED | win::LMEM_ZEROINIT,
                        static_cast<win::UINT>(entries * sizeof(HuffmanEntry))));
    if (block == nullptr) {
        // The tables this call has already made go first; those of earlier calls for the same
        // block are released by the block as the abort unwinds through it.
        FreeHuffmanTable(first);
        ShowFatal(kNotEnoughMemoryText);
    }
    return block + 1;
}

} // namespace

int BuildHuffmanTable(const uint16_t* lengths, unsigned count, unsigned simpleCount,
                      const uint16_t* bases, const uint16_t* extraBits, HuffmanEntry*& table,
                      unsigned& lookupBits) {
    // Symbols per length. Dummy codes for the free patterns of an incomplete code are added to the
    // longest length below, and there can be up to 2^15 - 1 of them.
    unsigned lenCount[kMaxCodeLength + 2] = {};
    for (unsigned symbol = 0; symbol < count; ++symbol)
        ++lenCount[lengths[symbol]];

    if (lenCount[0] == count) {
        table = nullptr;
        lookupBits = 0;
        return 0;
    }

    unsigned minLen = 1;
    while (lenCount[minLen] == 0)
        ++minLen;
    unsigned maxLen = kMaxCodeLength;
    while (lenCount[maxLen] == 0)
        --maxLen;
    unsigned l = lookupBits;
    if (l < minLen) l = minLen;
    if (l > maxLen) l = maxLen;
    lookupBits = l;

    // The code space: patterns still free at each length.
    int32_t free = int32_t{1} << minLen;
    for (unsigned len = minLen; len < maxLen; ++len) {
        free -= static_cast<int32_t>(lenCount[len]);
        if (free < 0) return 2;
        free *= 2;
    }
    free -= static_cast<int32_t>(lenCount[maxLen]);
    if (free < 0) return 2;
    unsigned dummies = static_cast<unsigned>(free);
    bool incomplete = dummies > 0 && maxLen != 1;
    // A first-level table is raised to the shortest code, which in a complete code of at most 288
    // symbols is never longer than 9 bits. A wider one belongs to an incomplete code, which every
    // caller refuses, and it would not fit one block of the local heap: it is not built.
    if (incomplete && (1u << l) + 1 > kMaxBlockEntries) {
        table = nullptr;
        return 1;
    }
    lenCount[maxLen] += dummies;

    // Symbols in canonical order: by length, then by symbol number.
    uint16_t sorted[kMaxSymbols];
    unsigned offset[kMaxCodeLength + 2];
    offset[1] = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len)
        offset[len + 1] = offset[len] + (len == maxLen ? lenCount[len] - dummies : lenCount[len]);
    unsigned realCodes = offset[kMaxCodeLength + 1];
    for (unsigned symbol = 0; symbol < count; ++symbol)
        if (lengths[symbol] != 0) sorted[offset[lengths[symbol]]++] = static_cast<uint16_t>(symbol);

    HuffmanEntry* first = nullptr;
    HuffmanEntry* last = nullptr;     // the newest table, whose chain entry takes the next
    HuffmanEntry* tables[kMaxLevels]; // the current table of each level
    unsigned widths[kMaxLevels];      // its index width
    uint32_t prefixes[kMaxLevels];    // the code's low w bits for which it was made (level >= 1)
    int level = -1;
    unsigned w = 0;    // code bits consumed by the levels above the current table
    uint32_t code = 0; // the current code, bit-reversed: first bit read lowest
    unsigned next = 0; // index into sorted

    for (unsigned k = minLen; k <= maxLen; ++k) {
        for (unsigned remaining = lenCount[k]; remaining > 0; --remaining) {
            // Tables down to the one that can hold this code.
            while (level < 0 || k > w + l) {
                ++level;
                w = l * static_cast<unsigned>(level);
                unsigned z = maxLen - w < l ? maxLen - w : l;
                unsigned j = k - w < z ? k - w : z;
                if ((1u << j) > remaining && j < z) {
                    // Too few codes of this length to fill a j-bit table: widen it while the
                    // longer codes that share its prefix still leave patterns free.
                    uint32_t patterns = (1u << j) - remaining;
                    while (++j < z) {
                        patterns <<= 1;
                        if (patterns <= lenCount[w + j]) break;
                        patterns -= lenCount[w + j];
                    }
                }
                HuffmanEntry* created = AllocateTable(j, first);
                if (first == nullptr)
                    first = created;
                else
                    last[-1].next = created;
                last = created;
                tables[level] = created;
                widths[level] = j;
                if (level > 0) {
                    prefixes[level] = code & ((1u << w) - 1);
                    HuffmanEntry& link = tables[level - 1][(code >> (w - l)) & ((1u << l) - 1)];
                    link.op = static_cast<uint8_t>(16 + j);
                    link.bits = static_cast<uint8_t>(l);
                    link.next = created;
                }
            }

            HuffmanEntry entry{};
            entry.bits = static_cast<uint8_t>(k - w);
            if (next >= realCodes) {
                entry.op = kOpInvalid;
            } else {
                unsigned symbol = sorted[next++];
                if (symbol < simpleCount) {
                    entry.op = symbol < 256 ? kOpLiteral : kOpEndOfBlock;
                    entry.value = static_cast<uint16_t>(symbol);
                } else {
                    entry.op = static_cast<uint8_t>(extraBits[symbol - simpleCount] & 0xFF);
                    entry.value = bases[symbol - simpleCount];
                }
            }

            // The entry repeats over every pattern that continues its code within this table.
            HuffmanEntry* current = tables[level];
            unsigned size = 1u << widths[level];
            for (unsigned i = code >> w; i < size; i += 1u << (k - w))
                current[i] = entry;

            // The next code of this length, counting in bit-reversed order.
            uint32_t bit = 1u << (k - 1);
            while ((code & bit) != 0) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;

            // Back up to the level whose prefix the next code shares.
            while (level > 0 && (code & ((1u << w) - 1)) != prefixes[level]) {
                --level;
                w -= l;
            }
        }
    }

    table = first;
    return incomplete ? 1 : 0;
}

void FreeHuffmanTable(HuffmanEntry* table) {
    while (table != nullptr) {
        HuffmanEntry* next = table[-1].next;
        win::LocalFree(table - 1);
        table = next;
    }
}

} // namespace sfx
