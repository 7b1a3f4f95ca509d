// Builds DEFLATE streams field by field, so that a fixture says what each bit is.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvel_test {

// Canonical codes of RFC 1951 from a list of code lengths.
struct CodeSet {
    std::vector<uint32_t> codes;
    std::vector<unsigned> lengths;

    explicit CodeSet(const std::vector<unsigned>& lengthList)
        : codes(lengthList.size()), lengths(lengthList) {
        unsigned count[17] = {};
        for (unsigned length : lengths)
            ++count[length];
        count[0] = 0;
        uint32_t next[17] = {};
        uint32_t code = 0;
        for (unsigned bits = 1; bits <= 16; ++bits) {
            code = (code + count[bits - 1]) << 1;
            next[bits] = code;
        }
        for (size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol] != 0) codes[symbol] = next[lengths[symbol]]++;
    }
};

inline std::vector<unsigned> FixedLiteralLengths() {
    std::vector<unsigned> lengths(288);
    for (unsigned s = 0; s < 288; ++s)
        lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return lengths;
}

class DeflateWriter {
  public:
    // value's low count bits, lowest first: how DEFLATE packs every field but a Huffman code.
    DeflateWriter& Bits(uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            PutBit((value >> i) & 1);
        return *this;
    }
    // A Huffman code, most significant bit first.
    DeflateWriter& Code(uint32_t code, unsigned length) {
        for (unsigned i = length; i-- > 0;)
            PutBit((code >> i) & 1);
        return *this;
    }
    DeflateWriter& Symbol(const CodeSet& set, unsigned symbol) {
        return Code(set.codes[symbol], set.lengths[symbol]);
    }

    DeflateWriter& BlockHeader(bool final, unsigned type) {
        return Bits(final, 1 /*BFINAL*/).Bits(type, 2 /*BTYPE*/);
    }
    DeflateWriter& AlignToByte() {
        while (bitCount_ != 0)
            PutBit(0);
        return *this;
    }
    // A stored block; nlen defaults to the complement of the length.
    DeflateWriter& StoredBlock(bool final, const std::vector<uint8_t>& data, int nlen = -1) {
        BlockHeader(final, 0).AlignToByte();
        Bits(static_cast<uint32_t>(data.size()), 16 /*LEN*/);
        Bits(nlen >= 0 ? static_cast<uint32_t>(nlen) : ~static_cast<uint32_t>(data.size()) & 0xFFFF,
             16 /*NLEN*/);
        for (uint8_t byte : data)
            Bits(byte, 8);
        return *this;
    }

    // Fixed-code symbols.
    DeflateWriter& FixedLiteral(unsigned symbol) { return Symbol(fixed_, symbol); }
    // A length/distance pair in the fixed code; symbol and extra bits are worked out here.
    DeflateWriter& FixedCopy(unsigned length, unsigned distance) {
        Length(fixed_, length);
        return FixedDistanceCode(distance);
    }
    DeflateWriter& FixedDistanceSymbol(unsigned symbol) { return Code(symbol, 5); }

    // Length symbol and extra bits in the given literal/length code.
    DeflateWriter& Length(const CodeSet& literals, unsigned length) {
        static const unsigned base[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                          15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                          67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const unsigned extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        unsigned i = 28;
        while (base[i] > length)
            --i;
        Symbol(literals, 257 + i);
        return Bits(length - base[i], extra[i]);
    }
    // Distance symbol and extra bits, through a given distance code.
    DeflateWriter& Distance(const CodeSet& distances, unsigned distance) {
        unsigned i = DistanceSymbol(distance);
        Symbol(distances, i);
        return Bits(distance - DistanceBase(i), DistanceExtra(i));
    }

    // A dynamic block header: HLIT, HDIST, HCLEN, the code-length code lengths in their order, then
    // the code-length symbols given as pairs (symbol, extra-bit value).
    DeflateWriter& DynamicHeader(bool final, unsigned literalCount, unsigned distanceCount,
                                 const std::vector<unsigned>& codeLengthLengths,
                                 const std::vector<std::pair<unsigned, unsigned>>& sequence,
                                 unsigned hclenOverride = 0) {
        static const unsigned order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
        BlockHeader(final, 2);
        Bits(literalCount - 257, 5 /*HLIT*/);
        Bits(distanceCount - 1, 5 /*HDIST*/);
        unsigned used = 19;
        while (used > 4 && codeLengthLengths[order[used - 1]] == 0)
            --used;
        if (hclenOverride != 0) used = hclenOverride;
        Bits(used - 4, 4 /*HCLEN*/);
        for (unsigned i = 0; i < used; ++i)
            Bits(codeLengthLengths[order[i]], 3);
        CodeSet codeLengths(codeLengthLengths);
        for (auto [symbol, extra] : sequence) {
            Symbol(codeLengths, symbol);
            if (symbol == 16) Bits(extra, 2);
            if (symbol == 17) Bits(extra, 3);
            if (symbol == 18) Bits(extra, 7);
        }
        return *this;
    }

    std::vector<uint8_t> Finish() {
        std::vector<uint8_t> out = bytes_;
        if (bitCount_ != 0) out.push_back(current_);
        return out;
    }

    static unsigned DistanceBase(unsigned i) {
        return i < 4 ? i + 1 : ((2u + (i & 1)) << ((i - 2) / 2)) + 1;
    }
    static unsigned DistanceExtra(unsigned i) { return i < 4 ? 0 : (i - 2) / 2; }
    static unsigned DistanceSymbol(unsigned distance) {
        unsigned i = 29;
        while (DistanceBase(i) > distance)
            --i;
        return i;
    }

  private:
    DeflateWriter& FixedDistanceCode(unsigned distance) {
        unsigned i = DistanceSymbol(distance);
        FixedDistanceSymbol(i);
        return Bits(distance - DistanceBase(i), DistanceExtra(i));
    }
    void PutBit(unsigned bit) {
        current_ = static_cast<uint8_t>(current_ | (bit << bitCount_));
        if (++bitCount_ == 8) {
            bytes_.push_back(current_);
            current_ = 0;
            bitCount_ = 0;
        }
    }

    CodeSet fixed_{FixedLiteralLengths()};
    std::vector<uint8_t> bytes_;
    uint8_t current_ = 0;
    unsigned bitCount_ = 0;
};

} // namespace tarvel_test
