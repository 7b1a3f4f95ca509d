// The block routines behind Inflate. Each decodes one block body on the decoder state, works on
// copies of it and stores them back only when its block ends well.
#pragma once

#include "inflate/huffman_table.h"

namespace sfx {

InflateResult InflateBlock(bool& lastBlock);
InflateResult InflateStored();
InflateResult InflateFixed();
InflateResult InflateDynamic();
// Decodes literal, length and distance codes up to the end-of-block code (kInflateOk), or an
// invalid code (kInflateDataError). The widths are those that BuildHuffmanTable returned for the
// two tables.
InflateResult InflateCodes(const HuffmanEntry* literalTable, const HuffmanEntry* distanceTable,
                           unsigned literalBits, unsigned distanceBits);

} // namespace sfx
