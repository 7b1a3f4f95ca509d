// The constant tables of DEFLATE and the lookup widths the block routines request.
#pragma once

#include <cstdint>

namespace sfx {

// Index: literal/length symbol - 257. Symbols 286 and 287 have base 0 and extra bits 99, which
// makes them invalid codes.
extern const uint16_t LengthBase[31];
extern const uint16_t LengthExtraBits[31];
// Index: distance symbol 0..29; symbols 30 and 31 have no entries.
extern const uint16_t DistanceBase[30];
extern const uint16_t DistanceExtraBits[30];
// The order in which a dynamic header lists the code-length code lengths.
extern const uint8_t CodeLengthOrder[19];

// The first-level widths the block routines request.
constexpr unsigned kLiteralLookupBits = 11; // few literal/length codes need a second lookup
constexpr unsigned kDistanceLookupBits = 8;
constexpr unsigned kFixedLiteralLookupBits = 9;
constexpr unsigned kFixedDistanceLookupBits = 5;
constexpr unsigned kCodeLengthLookupBits = 7;

} // namespace sfx
