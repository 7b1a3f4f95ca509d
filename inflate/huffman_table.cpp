// BuildHuffmanTable and FreeHuffmanTable: canonical codes into multi-level lookup tables.
#include "inflate/huffman_table.h"

#include "platform/kernel.h"
#include "startup/abort.h"

namespace sfx {

const char kNotEnoughMemoryText[] = "not enough memory";

namespace {

// LocalAlloc's limit, and with it the most entries that one build's tables may take.
constexpr unsigned kMaxBuildEntries = 0xFFFF / sizeof(HuffmanEntry);

// Tables nest at most this deep for every width used; each level above the last consumes the full
// first-level width, so deeper levels need codes longer than 15 bits.
constexpr int kMaxLevels = 16;

// What a build knows once the lengths are counted, the code space is tested and the symbols are
// sorted.
struct CodeShape {
    unsigned codesOfLength[kMaxCodeLength + 2]; // the dummy codes included
    unsigned shortest;
    unsigned longest;
    unsigned rootBits; // the first-level width; every level above the last consumes this many bits
    unsigned realCodes;
    uint16_t symbolsInOrder[kMaxSymbols]; // by length, then by symbol number
    unsigned simpleCount;
    const uint16_t* bases;
    const uint16_t* extraBits;
};

HuffmanEntry EntryFor(const CodeShape& shape, unsigned placed, unsigned bits) {
    HuffmanEntry entry{};
    entry.bits = static_cast<uint8_t>(bits);
    if (placed >= shape.realCodes) {
        entry.op = kOpInvalid;
        return entry;
    }
    unsigned symbol = shape.symbolsInOrder[placed];
    if (symbol < shape.simpleCount) {
        entry.op = symbol < 256 ? kOpLiteral : kOpEndOfBlock;
        entry.value = static_cast<uint16_t>(symbol);
    } else {
        entry.op = static_cast<uint8_t>(shape.extraBits[symbol - shape.simpleCount] & 0xFF);
        entry.value = shape.bases[symbol - shape.simpleCount];
    }
    return entry;
}

// Hands out the canonical codes in order and lays the tables out one after the other, the
// first-level table first. With tables null it only counts the entries that the layout takes;
// otherwise it fills them. Returns that count.
unsigned LayOutTables(const CodeShape& shape, HuffmanEntry* tables) {
    const unsigned rootBits = shape.rootBits;
    unsigned used = 0;             // entries laid out so far
    unsigned tableAt[kMaxLevels];  // where the current table of each level begins
    unsigned widthAt[kMaxLevels];  // its index width
    uint32_t prefixAt[kMaxLevels]; // the code bits below it, for which it was made (level >= 1)
    int level = -1;
    unsigned consumedBits = 0; // code bits consumed by the levels above the current table
    uint32_t code = 0;         // the current code, bit-reversed: first bit read lowest
    unsigned placed = 0;       // codes placed so far, an index into symbolsInOrder

    for (unsigned length = shape.shortest; length <= shape.longest; ++length) {
        for (unsigned codesLeft = shape.codesOfLength[length]; codesLeft > 0; --codesLeft) {
            // Tables down to the one that can hold this code.
            while (level < 0 || length > consumedBits + rootBits) {
                ++level;
                consumedBits = rootBits * static_cast<unsigned>(level);
                unsigned widest = shape.longest - consumedBits < rootBits
                                      ? shape.longest - consumedBits
                                      : rootBits;
                unsigned width = length - consumedBits < widest ? length - consumedBits : widest;
                if ((1u << width) > codesLeft && width < widest) {
                    // Too few codes of this length to fill a table of this width: widen it while
                    // the longer codes that share its prefix still leave patterns free.
                    uint32_t openPatterns = (1u << width) - codesLeft;
                    while (++width < widest) {
                        openPatterns <<= 1;
                        unsigned longer = shape.codesOfLength[consumedBits + width];
                        if (openPatterns <= longer) break;
                        openPatterns -= longer;
                    }
                }
                tableAt[level] = used;
                widthAt[level] = width;
                used += 1u << width;
                if (level > 0) {
                    prefixAt[level] = code & ((1u << consumedBits) - 1);
                    unsigned parentIndex =
                        (code >> (consumedBits - rootBits)) & ((1u << rootBits) - 1);
                    if (tables != nullptr) {
                        HuffmanEntry& link = tables[tableAt[level - 1] + parentIndex];
                        link.op = static_cast<uint8_t>(kOpLinkBase + width);
                        link.bits = static_cast<uint8_t>(rootBits);
                        link.value = static_cast<uint16_t>(tableAt[level]);
                    }
                }
            }

            if (tables != nullptr) {
                // The entry repeats over every pattern that continues its code in this table.
                HuffmanEntry entry = EntryFor(shape, placed, length - consumedBits);
                HuffmanEntry* current = tables + tableAt[level];
                unsigned size = 1u << widthAt[level];
                unsigned step = 1u << (length - consumedBits);
                for (unsigned index = code >> consumedBits; index < size; index += step)
                    current[index] = entry;
            }
            ++placed;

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
    return used;
}

} // namespace

TableResult BuildHuffmanTable(const uint16_t* lengths, unsigned count, unsigned simpleCount,
                              const uint16_t* bases, const uint16_t* extraBits,
                              HuffmanEntry*& table, unsigned& lookupBits) {
    CodeShape shape{};
    shape.simpleCount = simpleCount;
    shape.bases = bases;
    shape.extraBits = extraBits;
    // Symbols per length. Dummy codes for the free patterns of an incomplete code are added to the
    // longest length below, and there can be up to 2^15 - 1 of them.
    unsigned* codesOfLength = shape.codesOfLength;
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
    codesOfLength[longest] += dummyCodes;

    unsigned nextSlot[kMaxCodeLength + 2];
    nextSlot[1] = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length)
        nextSlot[length + 1] =
            nextSlot[length] + codesOfLength[length] - (length == longest ? dummyCodes : 0);
    shape.realCodes = nextSlot[kMaxCodeLength + 1];
    for (unsigned symbol = 0; symbol < count; ++symbol)
        if (lengths[symbol] != 0)
            shape.symbolsInOrder[nextSlot[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
    shape.shortest = shortest;
    shape.longest = longest;
    shape.rootBits = rootBits;

    // A complete code of at most 288 symbols takes at most 2342 entries at the widths the decoder
    // asks for. Only the free patterns of an incomplete code, which every caller refuses, can
    // take more than one heap block holds: such a code gets no table.
    unsigned entries = LayOutTables(shape, nullptr);
    if (entries > kMaxBuildEntries) {
        table = nullptr;
        return kTableIncomplete;
    }
    auto* tables = static_cast<HuffmanEntry*>(
        win::LocalAlloc(win::LMEM_FIXED | win::LMEM_ZEROINIT,
                        static_cast<win::UINT>(entries * sizeof(HuffmanEntry))));
    if (tables == nullptr) ShowFatal(kNotEnoughMemoryText);
    LayOutTables(shape, tables);
    table = tables;
    return incomplete ? kTableIncomplete : kTableComplete;
}

void FreeHuffmanTable(HuffmanEntry* table) {
    if (table != nullptr) win::LocalFree(table);
}

} // namespace sfx
