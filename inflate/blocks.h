// The block routines behind Inflate. Each decodes one block body on the decoder state, works on
// copies of it and stores them back only when its block ends well.
#pragma once

#include "inflate/huffman_table.h"

namespace sfx {

int InflateBlock(int& lastBlock);
int InflateStored();
int InflateFixed();
int InflateDynamic();
// Decodes literal, length and distance codes up to the end-of-block code (0), or an invalid code
// (1). The widths are those that BuildHuffmanTable returned for the two tables.
int InflateCodes(const HuffmanEntry* literalTable, const HuffmanEntry* distanceTable,
                 unsigned literalBits, unsigned distanceBits);

} // namespace sfx
