// BuildHuffmanTable and FreeHuffmanTable: canonical codes into multi-level lookup tables.
#include "inflate/huffman_table.h"

#include <cstring>

#include "platform/kernel.h"
#include "startup/abort.h"

namespace sfx {

const char kNotEnoughMemoryText[] = "not enough memory";

namespace {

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
    HuffmanEntry entry{static_cast<uint8_t>(bits), kOpInvalid, 0};
    if (placed >= shape.realCodes) return entry;
    unsigned symbol = shape.symbolsInOrder[placed];
    if (symbol < shape.simpleCount) {
        entry.op = symbol < 256 ? kOpLiteral : kOpEndOfBlock;
        entry.value = static_cast<uint16_t>(symbol < 256 ? symbol | kLiteralFlag : symbol);
        return entry;
    }
    unsigned extra = shape.extraBits[symbol - shape.simpleCount] & 0xFF;
    if (extra != kOpInvalid) {
        entry.op = static_cast<uint8_t>(bits);
        entry.bits = static_cast<uint8_t>(bits + extra);
        entry.value = shape.bases[symbol - shape.simpleCount];
    }
    return entry;
}

// The next code of a length, counting in bit-reversed order (the first bit read lowest).
uint32_t NextCode(uint32_t code, unsigned length) {
    uint32_t bit = 1u << (length - 1);
    while ((code & bit) != 0) {
        code ^= bit;
        bit >>= 1;
    }
    return code ^ bit;
}

// Where the codes longer than the first level begin: how many codes come before them, and the
// first one's bits, bit-reversed. Lengthening a code by zeros leaves its reversed bits as they are,
// so the canonical code after the short ones is the first long code, whatever its length.
struct LongCodes {
    unsigned firstPlaced;
    uint32_t firstCode;
};

LongCodes FindLongCodes(const CodeShape& shape) {
    LongCodes found{0, 0};
    uint32_t canonical = 0; // the next code of the current length, first bit highest
    for (unsigned length = 1; length <= shape.rootBits; ++length) {
        canonical = (canonical + shape.codesOfLength[length]) << 1;
        found.firstPlaced += shape.codesOfLength[length];
    }
    for (unsigned bit = 0; bit <= shape.rootBits; ++bit)
        found.firstCode |= ((canonical >> (shape.rootBits - bit)) & 1) << bit;
    return found;
}

// Fills the first-level table with the codes no longer than its width. Codes of one length are
// entered once each into a table of that many index bits, which is then doubled for the next
// length, so that every entry ends up repeated over the patterns that continue its code. The
// places of longer codes are filled with their links later.
void FillFirstLevel(const CodeShape& shape, HuffmanEntry* table) {
    uint32_t code = 0;
    unsigned placed = 0;
    unsigned size = 1u << shape.shortest;
    for (unsigned length = shape.shortest; length <= shape.rootBits; ++length) {
        if (length > shape.shortest) {
            std::memcpy(table + size, table, size * sizeof(HuffmanEntry));
            size *= 2;
        }
        for (unsigned codesLeft = shape.codesOfLength[length]; codesLeft > 0; --codesLeft) {
            table[code] = EntryFor(shape, placed++, length);
            code = NextCode(code, length);
        }
    }
}

// Lays the sub-tables out behind the first-level table, in the order in which the codes longer
// than the first level reach them, and enters those codes. With tables null it only counts the
// entries that the layout takes; otherwise it fills them and the links to them. Returns the count,
// the first-level table's entries included.
unsigned LayOutSubTables(const CodeShape& shape, HuffmanEntry* tables) {
    const unsigned rootBits = shape.rootBits;
    unsigned used = 1u << rootBits; // entries laid out so far
    unsigned tableAt[kMaxLevels];   // where the current table of each level begins
    unsigned widthAt[kMaxLevels];   // its index width
    uint32_t prefixAt[kMaxLevels];  // the code bits below it, for which it was made (level >= 1)
    tableAt[0] = 0;
    widthAt[0] = rootBits;
    int level = 0;
    unsigned consumedBits = 0; // code bits consumed by the levels above the current table
    LongCodes start = FindLongCodes(shape);
    uint32_t code = start.firstCode;     // the current code, bit-reversed
    unsigned placed = start.firstPlaced; // codes placed so far, an index into symbolsInOrder

    for (unsigned length = rootBits + 1; length <= shape.longest; ++length) {
        for (unsigned codesLeft = shape.codesOfLength[length]; codesLeft > 0; --codesLeft) {
            // Tables down to the one that can hold this code.
            while (length > consumedBits + rootBits) {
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
                prefixAt[level] = code & ((1u << consumedBits) - 1);
                unsigned parentIndex = (code >> (consumedBits - rootBits)) & ((1u << rootBits) - 1);
                if (tables != nullptr) {
                    HuffmanEntry& link = tables[tableAt[level - 1] + parentIndex];
                    link.op = static_cast<uint8_t>(kOpLinkBase + width);
                    link.bits = static_cast<uint8_t>(rootBits);
                    link.value = static_cast<uint16_t>(tableAt[level]);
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
            code = NextCode(code, length);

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
    CodeShape shape; // symbolsInOrder is written as far as it is read
    std::memset(shape.codesOfLength, 0, sizeof shape.codesOfLength);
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

    // A complete code at the widths the decoder asks for fits one heap block (code_sets.cpp
    // asserts it). Only the free patterns of an incomplete code, which every caller refuses, can
    // take more: such a code gets no table.
    unsigned entries = longest > rootBits ? LayOutSubTables(shape, nullptr) : 1u << rootBits;
    if (entries > kMaxBuildEntries) {
        table = nullptr;
        return kTableIncomplete;
    }
    // Not zero-filled: the two fills below write every entry, since the dummy codes make the
    // code complete.
    auto* tables = static_cast<HuffmanEntry*>(
        win::LocalAlloc(win::LMEM_FIXED, static_cast<win::UINT>(entries * sizeof(HuffmanEntry))));
    if (tables == nullptr) ShowFatal(kNotEnoughMemoryText);
    FillFirstLevel(shape, tables);
    LayOutSubTables(shape, tables);
    table = tables;
    return incomplete ? kTableIncomplete : kTableComplete;
}

void FreeHuffmanTable(HuffmanEntry* table) {
    if (table != nullptr) win::LocalFree(table);
}

} // namespace sfx
