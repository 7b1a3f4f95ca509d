// Multi-level lookup tables that decode a canonical Huffman code, one lookup per level.
#pragma once

#include <cstdint>

namespace sfx {

// One table entry, four bytes.
//
//   bits   bits 0-7: the input bits the entry consumes at its level: a length or distance
//          symbol's code bits and its extra bits together, so that one shift takes both; in a
//          link, the index width of the table holding the link, dropped before the sub-table is
//          indexed. First, so that the block loop can shift by the entry word itself.
//   op     bits 8-15: what the entry is
//            1..15   a length or distance symbol; value is its base, op its code bits at this
//                    level, so that its extra bits are bits op to bits - 1 of the input there
//            16      a symbol below 256 taken as itself: a literal byte, or a code-length symbol
//            17      end of block (literal/length symbol 256 and up, below simpleCount)
//            33..47  link: the sub-table that begins value entries after the first-level table
//                    is indexed by the following op - 32 bits
//            99      invalid: a bit pattern no symbol owns, or a symbol whose extra-bits entry is
//                    99
//   value  bits 16-31: the base length or distance, or in a link the sub-table's place; in a
//          symbol taken as itself, the symbol in the low byte and kLiteralFlag, which makes the
//          entry word negative, so that a literal is told apart by its sign; nothing in an
//          invalid entry
struct HuffmanEntry {
    uint8_t bits;
    uint8_t op;
    uint16_t value;
};
static_assert(sizeof(HuffmanEntry) == 4, "an entry is the four bytes described above");

constexpr uint8_t kOpLiteral = 16;
constexpr uint8_t kOpEndOfBlock = 17;
constexpr uint8_t kOpLinkBase = 32; // a link's op is this plus its sub-table's index width
constexpr uint8_t kOpInvalid = 99;
constexpr uint16_t kLiteralFlag = 0x8000;

constexpr unsigned kMaxSymbols = 288;
constexpr unsigned kMaxCodeLength = 15;

// LocalAlloc's limit, and with it the most entries that one build's tables may take.
constexpr unsigned kMaxBuildEntries = 0xFFFF / sizeof(HuffmanEntry);

// At least as many entries as the tables of any complete code of this many codes take, at a
// first-level width of lookupBits: the first level, and at each deeper level at most one table
// for every two codes, none wider than the first level or the code bits left. (A table is made
// under a prefix that a longer code continues; a complete code then continues it in two codes at
// least.)
constexpr unsigned MostEntriesOfCompleteCode(unsigned codes, unsigned lookupBits) {
    unsigned entries = 1u << lookupBits;
    for (unsigned consumed = lookupBits; consumed < kMaxCodeLength; consumed += lookupBits) {
        unsigned left = kMaxCodeLength - consumed;
        entries += codes / 2 * (1u << (left < lookupBits ? left : lookupBits));
    }
    return entries;
}

// Builds the tables for a code given by its code lengths.
//
// Caller guarantees: count <= 288 lengths, each 0..15; bases and extraBits hold an entry for every
// symbol from simpleCount to count - 1 (both may be null when simpleCount >= count).
//
// Symbols below simpleCount are entered as themselves (op 16, or 17 from 256 on); symbols from
// simpleCount on take value from bases and their count of extra bits from the low 8 bits of
// extraBits (99: invalid), both indexed by symbol - simpleCount.
//
// lookupBits is the requested first-level width; it is bounded to the shortest and longest code
// lengths and written back before the code space is tested. On return table is the first-level
// table, whose first lookupBits input bits (first bit read lowest) index it. Sub-tables hold the
// rest of the longer codes, at most lookupBits wide each, each sized to the codes it holds. All
// tables of one build lie in one heap block, the first-level table at its start, so that a link
// reaches its sub-table by a 16-bit place.
//
// Results:
//   kTableComplete        the code is complete, or a single one-bit code, or has no codes at all
//                         (then table is null and lookupBits 0, nothing allocated)
//   kTableIncomplete      the tables are built, the free patterns decode as op 99, and the caller
//                         must free them. (An incomplete code whose tables would not fit one
//                         heap block gets no table at all; no caller decodes with an incomplete
//                         code of that kind.)
//   kTableOverSubscribed  the lengths over-subscribe the code space; nothing is allocated and
//                         table is not written
// Running out of memory releases what this call has made and shows "not enough memory"; it does
// not return.
// The values are those of the decoder's results that the code sets pass on unchanged.
enum TableResult : int {
    kTableComplete = 0,
    kTableIncomplete = 1,     // a data error where the caller refuses it
    kTableOverSubscribed = 2, // always refused, as a bad code set
};

TableResult BuildHuffmanTable(const uint16_t* lengths, unsigned count, unsigned simpleCount,
                              const uint16_t* bases, const uint16_t* extraBits,
                              HuffmanEntry*& table, unsigned& lookupBits);

// Releases the tables of one build, given its first-level table; null releases nothing.
void FreeHuffmanTable(HuffmanEntry* table);

// The tables of the block being decoded, held program-wide rather than on the stack: an abort
// runs no destructors, so whatever an abort leaves here is released by the abort frame
// (ReleaseBlockTables). A block releases its own on every other way
// out.
struct BlockTables {
    HuffmanEntry* codeLengths;
    HuffmanEntry* literals;
    HuffmanEntry* distances;
};
extern BlockTables blockTables;

} // namespace sfx

namespace sfx {

// Shown when a table cannot be allocated; a text of the decoder, not of the message table, since
// the first tables are built before that table exists.
extern const char kNotEnoughMemoryText[];

} // namespace sfx
