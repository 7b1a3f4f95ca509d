// The code sets of the Huffman-coded blocks: the fixed code, and the dynamic code read from the
// block header through the code-length code.
#include "inflate/bit_input.h"
#include "inflate/blocks.h"
#include "inflate/tables.h"

namespace sfx {

namespace {

constexpr unsigned kMaxLiteralLengths = 286;
constexpr unsigned kMaxDistanceLengths = 30;
constexpr unsigned kCodeLengthSymbols = 19;

// Every complete code that a block may bring fits the one heap block of a build.
static_assert(MostEntriesOfCompleteCode(kMaxSymbols, kFixedLiteralLookupBits) <= kMaxBuildEntries);
static_assert(MostEntriesOfCompleteCode(kMaxSymbols, kLiteralLookupBits) <= kMaxBuildEntries);
static_assert(MostEntriesOfCompleteCode(kMaxDistanceLengths, kFixedDistanceLookupBits) <=
              kMaxBuildEntries);
static_assert(MostEntriesOfCompleteCode(kMaxDistanceLengths, kDistanceLookupBits) <=
              kMaxBuildEntries);
static_assert(MostEntriesOfCompleteCode(kCodeLengthSymbols, kCodeLengthLookupBits) <=
              kMaxBuildEntries);

// Releases one table of the block and clears its slot.
void Release(HuffmanEntry*& table) {
    FreeHuffmanTable(table);
    table = nullptr;
}

// A code set is refused as a whole: over-subscribed as a bad code set, incomplete (where the
// caller does not accept it) as damaged data.
InflateResult Refused(TableResult built) {
    return built == kTableOverSubscribed ? kInflateBadBlock : kInflateDataError;
}

// The block bodies keep their tables in blockTables; InflateFixed and InflateDynamic release
// them on the way out, whatever the result.
InflateResult DecodeFixedBlock() {
    uint16_t lengths[kMaxSymbols];
    unsigned symbol = 0;
    for (; symbol < 144; ++symbol)
        lengths[symbol] = 8;
    for (; symbol < 256; ++symbol)
        lengths[symbol] = 9;
    for (; symbol < 280; ++symbol)
        lengths[symbol] = 7;
    for (; symbol < 288; ++symbol)
        lengths[symbol] = 8;

    unsigned literalBits = kFixedLiteralLookupBits;
    TableResult built = BuildHuffmanTable(lengths, kMaxSymbols, 257, LengthBase, LengthExtraBits,
                                          blockTables.literals, literalBits);
    if (built != kTableComplete) return Refused(built);

    // Thirty 5-bit codes leave the patterns of distance codes 30 and 31 free: the build says
    // incomplete, and those two decode as invalid codes.
    for (symbol = 0; symbol < kMaxDistanceLengths; ++symbol)
        lengths[symbol] = 5;
    unsigned distanceBits = kFixedDistanceLookupBits;
    built = BuildHuffmanTable(lengths, kMaxDistanceLengths, 0, DistanceBase, DistanceExtraBits,
                              blockTables.distances, distanceBits);
    if (built == kTableOverSubscribed) return Refused(built);

    return InflateCodes(blockTables.literals, blockTables.distances, literalBits, distanceBits);
}

// The code lengths that a dynamic block header describes: literal/length lengths, then distance
// lengths, in one array.
struct DynamicLengths {
    unsigned literalCount;
    unsigned distanceCount;
    uint16_t lengths[kMaxLiteralLengths + kMaxDistanceLengths];
};

// HCLEN + 4 three-bit lengths in CodeLengthOrder, and the code-length code built from them.
// An incomplete code-length code is refused, except a single one-bit code.
InflateResult ReadCodeLengthCode(BitInput& in, unsigned codeLengthCount, unsigned& width) {
    uint16_t codeLengthLengths[kCodeLengthSymbols] = {};
    for (unsigned i = 0; i < codeLengthCount; ++i) {
        if (!in.Need(3)) return kInflateDataError;
        codeLengthLengths[CodeLengthOrder[i]] = static_cast<uint16_t>(in.Peek(3));
        in.Drop(3);
    }
    width = kCodeLengthLookupBits;
    TableResult built = BuildHuffmanTable(codeLengthLengths, kCodeLengthSymbols, kCodeLengthSymbols,
                                          nullptr, nullptr, blockTables.codeLengths, width);
    if (built != kTableComplete) return Refused(built);
    // All 19 lengths 0: there is no code to read the lengths with.
    if (blockTables.codeLengths == nullptr) return kInflateDataError;
    return kInflateOk;
}

// The literal/length and distance lengths as one sequence of code-length symbols, so that a
// repeat may run from the first group into the second, but not past the end.
InflateResult ReadLengthSequence(BitInput& in, uint16_t* lengths, unsigned total,
                                 unsigned codeLengthBits) {
    const uint32_t codeLengthMask = (1u << codeLengthBits) - 1;
    unsigned lastLength = 0; // a repeat before any length repeats 0
    for (unsigned i = 0; i < total;) {
        // The count is looked at here, and the call made only for a refill: a header has some
        // 300 symbols, and the call for each would cost more than its symbol's lookup.
        constexpr unsigned kSymbolBits = kCodeLengthLookupBits + 7;
        if (in.count < kSymbolBits && !in.Need(kSymbolBits)) return kInflateDataError;
        const HuffmanEntry& entry = blockTables.codeLengths[in.Low() & codeLengthMask];
        // The code-length table has one level. An invalid entry can only be the free pattern of a
        // single one-bit code-length code; no symbol owns it, so the header is a data error.
        if (entry.op == kOpInvalid) return kInflateDataError;
        in.Drop(entry.bits);
        unsigned symbol = entry.value & 0xFF; // without kLiteralFlag
        if (symbol < 16) {
            lengths[i++] = static_cast<uint16_t>(symbol);
            lastLength = symbol;
            continue;
        }
        unsigned repeat;
        if (symbol == 16) {
            repeat = 3 + in.Peek(2);
            in.Drop(2);
        } else if (symbol == 17) {
            repeat = 3 + in.Peek(3);
            in.Drop(3);
            lastLength = 0;
        } else {
            repeat = 11 + in.Peek(7);
            in.Drop(7);
            lastLength = 0;
        }
        if (repeat > total - i) return kInflateDataError;
        for (unsigned end = i + repeat; i < end; ++i)
            lengths[i] = static_cast<uint16_t>(lastLength);
    }
    return in.Overrun() ? kInflateDataError : kInflateOk;
}

// The header of a dynamic block: the three counts, the code-length code, then the lengths. The
// bit state is stored back only when the whole header has been read.
InflateResult ReadDynamicHeader(DynamicLengths& header) {
    BitInput in;
    in.Load();
    InflateResult result = kInflateDataError;
    if (in.Need(14)) {
        header.literalCount = in.Peek(5) + 257; // HLIT
        in.Drop(5);
        header.distanceCount = in.Peek(5) + 1; // HDIST
        in.Drop(5);
        unsigned codeLengthCount = in.Peek(4) + 4; // HCLEN
        in.Drop(4);
        unsigned codeLengthBits = 0;
        if (header.literalCount <= kMaxLiteralLengths &&
            header.distanceCount <= kMaxDistanceLengths) {
            result = ReadCodeLengthCode(in, codeLengthCount, codeLengthBits);
        }
        if (result == kInflateOk) {
            result = ReadLengthSequence(in, header.lengths,
                                        header.literalCount + header.distanceCount, codeLengthBits);
        }
    }
    in.StoreInput();
    Release(blockTables.codeLengths);
    if (result == kInflateOk) in.StoreBits();
    return result;
}

// The tables of a dynamic block. An incomplete literal/length or distance code is refused,
// except a single one-bit distance code (a block with one distance code), which the build
// reports complete.
InflateResult BuildDynamicTables(const DynamicLengths& header, unsigned& literalBits,
                                 unsigned& distanceBits) {
    literalBits = kLiteralLookupBits;
    TableResult built = BuildHuffmanTable(header.lengths, header.literalCount, 257, LengthBase,
                                          LengthExtraBits, blockTables.literals, literalBits);
    if (built != kTableComplete) return Refused(built);
    distanceBits = kDistanceLookupBits;
    built = BuildHuffmanTable(header.lengths + header.literalCount, header.distanceCount, 0,
                              DistanceBase, DistanceExtraBits, blockTables.distances, distanceBits);
    if (built != kTableComplete) return Refused(built);
    return kInflateOk;
}

InflateResult DecodeDynamicBlock() {
    DynamicLengths header;
    InflateResult result = ReadDynamicHeader(header);
    if (result != kInflateOk) return result;
    unsigned literalBits = 0;
    unsigned distanceBits = 0;
    result = BuildDynamicTables(header, literalBits, distanceBits);
    if (result != kInflateOk) return result;
    return InflateCodes(blockTables.literals, blockTables.distances, literalBits, distanceBits);
}

} // namespace

BlockTables blockTables;

void ReleaseBlockTables() {
    Release(blockTables.codeLengths);
    Release(blockTables.literals);
    Release(blockTables.distances);
}

InflateResult InflateFixed() {
    InflateResult result = DecodeFixedBlock();
    ReleaseBlockTables();
    return result;
}

InflateResult InflateDynamic() {
    InflateResult result = DecodeDynamicBlock();
    ReleaseBlockTables();
    return result;
}

} // namespace sfx
