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

TableResult BuildHuffmanTable(const uint16_t* lengths, unsigned count, unsigned simpleCount,
                              const uint16_t* bases, const uint16_t* extraBits,
                              HuffmanEntry*& table, unsigned& lookupBits) {
    // Symbols per length. Dummy codes for the free patterns of an incomplete code are added to the
    // longest length below, and there can be up to 2^15 - 1 of them.
    unsigned codesOfLength[kMaxCodeLength + 2] = {};
    for (unsigned symbol = 0; symbol < count; ++symbol)
        ++codesOfLength[lengths[symbol]];

    if (codesOfLength[0] == count) {
        table = nullptr;
        lookupBits = 0;
        return kTableComplete;
    }

    unsigned shortest = 1;
    while (codesOfLength[shortest] == 0)
        ++shortest;
    unsigned longest = kMaxCodeLength;
    while (codesOfLength[longest] == 0)
        --longest;
    // The first-level width; every level above the last consumes exactly this many code bits.
    unsigned rootBits = lookupBits;
    if (rootBits < shortest) rootBits = shortest;
    if (rootBits > longest) rootBits = longest;
    lookupBits = rootBits;

    // The code space: patterns still free at each length.
    int32_t freePatterns = int32_t{1} << shortest;
    for (unsigned length = shortest; length < longest; ++length) {
        freePatterns -= static_cast<int32_t>(codesOfLength[length]);
        if (freePatterns < 0) return kTableOverSubscribed;
        freePatterns *= 2;
    }
    freePatterns -= static_cast<int32_t>(codesOfLength[longest]);
    if (freePatterns < 0) return kTableOverSubscribed;
    unsigned dummyCodes = static_cast<unsigned>(freePatterns);
    bool incomplete = dummyCodes > 0 && longest != 1;
    // A first-level table is raised to the shortest code, which in a complete code of at most 288
    // symbols is never longer than 9 bits. A wider one belongs to an incomplete code, which every
    // caller refuses, and it would not fit one block of the local heap: it is not built.
    if (incomplete && (1u << rootBits) + 1 > kMaxBlockEntries) {
        table = nullptr;
        return kTableIncomplete;
    }
    codesOfLength[longest] += dummyCodes;

    // Symbols in canonical order: by length, then by symbol number.
    uint16_t symbolsInOrder[kMaxSymbols];
    unsigned nextSlot[kMaxCodeLength + 2];
    nextSlot[1] = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length)
        nextSlot[length + 1] =
            nextSlot[length] + codesOfLength[length] - (length == longest ? dummyCodes : 0);
    const unsigned realCodes = nextSlot[kMaxCodeLength + 1];
    for (unsigned symbol = 0; symbol < count; ++symbol)
        if (lengths[symbol] != 0)
            symbolsInOrder[nextSlot[lengths[symbol]]++] = static_cast<uint16_t>(symbol);

    HuffmanEntry* firstTable = nullptr;
    HuffmanEntry* newestTable = nullptr; // its chain entry takes the next table made
    HuffmanEntry* tableAt[kMaxLevels];   // the current table of each level
    unsigned widthAt[kMaxLevels];        // its index width
    uint32_t prefixAt[kMaxLevels]; // the code bits below it, for which it was made (level >= 1)
    int level = -1;
    unsigned consumedBits = 0; // code bits consumed by the levels above the current table
    uint32_t code = 0;         // the current code, bit-reversed: first bit read lowest
    unsigned placed = 0;       // real codes placed so far, an index into symbolsInOrder

    for (unsigned length = shortest; length <= longest; ++length) {
        for (unsigned codesLeft = codesOfLength[length]; codesLeft > 0; --codesLeft) {
            // Tables down to the one that can hold this code.
            while (level < 0 || length > consumedBits + rootBits) {
                ++level;
                consumedBits = rootBits * static_cast<unsigned>(level);
                unsigned widest =
                    longest - consumedBits < rootBits ? longest - consumedBits : rootBits;
                unsigned width = length - consumedBits < widest ? length - consumedBits : widest;
                if ((1u << width) > codesLeft && width < widest) {
                    // Too few codes of this length to fill a table of this width: widen it while
                    // the longer codes that share its prefix still leave patterns free.
                    uint32_t openPatterns = (1u << width) - codesLeft;
                    while (++width < widest) {
                        openPatterns <<= 1;
                        if (openPatterns <= codesOfLength[consumedBits + width]) break;
                        openPatterns -= codesOfLength[consumedBits + width];
                    }
                }
                HuffmanEntry* created = AllocateTable(width, firstTable);
                if (firstTable == nullptr)
                    firstTable = created;
                else
                    newestTable[-1].next = created;
                newestTable = created;
                tableAt[level] = created;
                widthAt[level] = width;
                if (level > 0) {
                    prefixAt[level] = code & ((1u << consumedBits) - 1);
                    unsigned parentIndex =
                        (code >> (consumedBits - rootBits)) & ((1u << rootBits) - 1);
                    HuffmanEntry& link = tableAt[level - 1][parentIndex];
                    link.op = static_cast<uint8_t>(kOpLinkBase + width);
                    link.bits = static_cast<uint8_t>(rootBits);
                    link.next = created;
                }
            }

            HuffmanEntry entry{};
            entry.bits = static_cast<uint8_t>(length - consumedBits);
            if (placed >= realCodes) {
                entry.op = kOpInvalid;
            } else {
                unsigned symbol = symbolsInOrder[placed++];
                if (symbol < simpleCount) {
                    entry.op = symbol < 256 ? kOpLiteral : kOpEndOfBlock;
                    entry.value = static_cast<uint16_t>(symbol);
                } else {
                    entry.op = static_cast<uint8_t>(extraBits[symbol - simpleCount] & 0xFF);
                    entry.value = bases[symbol - simpleCount];
                }
            }

            // The entry repeats over every pattern that continues its code within this table.
            HuffmanEntry* current = tableAt[level];
            unsigned size = 1u << widthAt[level];
            unsigned step = 1u << (length - consumedBits);
            for (unsigned index = code >> consumedBits; index < size; index += step)
                current[index] = entry;

            // The next code of this length, counting in bit-reversed order.
            uint32_t bit = 1u << (length - 1);
            while ((code & bit) != 0) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;

            // Back up to the level whose prefix the next code shares.
            while (level > 0 && (code & ((1u << consumedBits) - 1)) != prefixAt[level]) {
                --level;
                consumedBits -= rootBits;
            }
        }
    }

    table = firstTable;
    return incomplete ? kTableIncomplete : kTableComplete;
}

void FreeHuffmanTable(HuffmanEntry* table) {
    while (table != nullptr) {
        HuffmanEntry* next = table[-1].next;
        win::LocalFree(table - 1);
        table = next;
    }
}

} // namespace sfx
