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

// Releases one table of the block and clears its slot.
void Release(HuffmanEntry*& table) {
    FreeHuffmanTable(table);
    table = nullptr;
}

// The block bodies keep their tables in blockTables; InflateFixed and InflateDynamic release
// them on the way out, whatever the result.
int DecodeFixedBlock() {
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
    int result = BuildHuffmanTable(lengths, kMaxSymbols, 257, LengthBase, LengthExtraBits,
                                   blockTables.literals, literalBits);
    if (result != kInflateOk) return result;

    // Thirty 5-bit codes leave the patterns of distance codes 30 and 31 free: the build says
    // incomplete, and those two decode as invalid codes.
    for (symbol = 0; symbol < kMaxDistanceLengths; ++symbol)
        lengths[symbol] = 5;
    unsigned distanceBits = kFixedDistanceLookupBits;
    result = BuildHuffmanTable(lengths, kMaxDistanceLengths, 0, DistanceBase, DistanceExtraBits,
                               blockTables.distances, distanceBits);
    if (result > kInflateDataError) return result;

    return InflateCodes(blockTables.literals, blockTables.distances, literalBits, distanceBits);
}

int DecodeDynamicBlock() {
    BitInput in;
    in.Load();
    bool ready = in.Need(14);
    in.StoreInput();
    if (!ready) return kInflateDataError;
    unsigned literalCount = in.Peek(5) + 257;
    in.Drop(5);
    unsigned distanceCount = in.Peek(5) + 1;
    in.Drop(5);
    unsigned codeLengthCount = in.Peek(4) + 4;
    in.Drop(4);
    if (literalCount > kMaxLiteralLengths || distanceCount > kMaxDistanceLengths)
        return kInflateDataError;

    uint16_t lengths[kMaxLiteralLengths + kMaxDistanceLengths] = {};
    for (unsigned i = 0; i < codeLengthCount; ++i) {
        if (!in.Need(3)) {
            in.StoreInput();
            return kInflateDataError;
        }
        lengths[CodeLengthOrder[i]] = static_cast<uint16_t>(in.Peek(3));
        in.Drop(3);
    }

    unsigned codeLengthBits = kCodeLengthLookupBits;
    int result = BuildHuffmanTable(lengths, kCodeLengthSymbols, kCodeLengthSymbols, nullptr,
                                   nullptr, blockTables.codeLengths, codeLengthBits);
    if (result != kInflateOk) {
        in.StoreInput();
        return result;
    }
    // All 19 code-length code lengths 0: there is no table to read the lengths through, so the
    // header is a data error.
    if (blockTables.codeLengths == nullptr) {
        in.StoreInput();
        return kInflateDataError;
    }

    // Literal/length and distance lengths form one sequence, so a repeat may run from the first
    // group into the second, but not past the end.
    const unsigned total = literalCount + distanceCount;
    const uint32_t codeLengthMask = (1u << codeLengthBits) - 1;
    unsigned lastLength = 0;
    result = kInflateOk;
    for (unsigned i = 0; i < total;) {
        if (!in.Need(kCodeLengthLookupBits + 7)) {
            result = kInflateDataError;
            break;
        }
        const HuffmanEntry& entry = blockTables.codeLengths[in.Low() & codeLengthMask];
        // The code-length table has one level. An invalid entry can only be the free pattern of a
        // single one-bit code-length code; no symbol owns it, so the header is a data error.
        if (entry.op == kOpInvalid) {
            result = kInflateDataError;
            break;
        }
        in.Drop(entry.bits);
        unsigned symbol = entry.value;
        unsigned repeat;
        unsigned value;
        if (symbol < 16) {
            lengths[i++] = static_cast<uint16_t>(symbol);
            lastLength = symbol;
            continue;
        }
        if (symbol == 16) {
            repeat = 3 + in.Peek(2);
            in.Drop(2);
            value = lastLength; // before any length this repeats 0
        } else if (symbol == 17) {
            repeat = 3 + in.Peek(3);
            in.Drop(3);
            value = 0;
        } else {
            repeat = 11 + in.Peek(7);
            in.Drop(7);
            value = 0;
        }
        if (repeat > total - i) {
            result = kInflateDataError;
            break;
        }
        lastLength = value;
        for (unsigned end = i + repeat; i < end; ++i)
            lengths[i] = static_cast<uint16_t>(value);
    }
    in.StoreInput();
    if (result == kInflateOk && in.Overrun()) result = kInflateDataError;
    if (result != kInflateOk) return result;
    Release(blockTables.codeLengths);
    in.StoreBits();

    unsigned literalBits = LiteralLookupBits;
    result = BuildHuffmanTable(lengths, literalCount, 257, LengthBase, LengthExtraBits,
                               blockTables.literals, literalBits);
    if (result != kInflateOk) return result;

    // An incomplete distance code is refused, except a single one-bit code (a block with one
    // distance code), for which the build reports success.
    unsigned distanceBits = DistanceLookupBits;
    result = BuildHuffmanTable(lengths + literalCount, distanceCount, 0, DistanceBase,
                               DistanceExtraBits, blockTables.distances, distanceBits);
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

int InflateFixed() {
    int result = DecodeFixedBlock();
    ReleaseBlockTables();
    return result;
}

int InflateDynamic() {
    int result = DecodeDynamicBlock();
    ReleaseBlockTables();
    return result;
}

} // namespace sfx
