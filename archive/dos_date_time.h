// The packed MS-DOS date and time of a local header, made valid: writers leave impossible values
// (a date of 0, a month or a day of 0, 30 February), and each field that cannot be is taken at its
// nearest valid value, so the stamp is never a day the writer did not mean.
//
// Date: (year - 1980) << 9 | month << 5 | day. Time: hours << 11 | minutes << 5 | seconds / 2.
#pragma once

#include <cstdint>

namespace sfx {

// Month 0 becomes January and 13 to 15 December; day 0 the 1st, a day past the month's end its
// last (a date of 0 is therefore 1980-01-01). Every year, 1980 to 2107, is valid.
uint16_t NearestValidDosDate(uint16_t date);
// Hours 24 to 31 become 23, minutes 60 to 63 become 59, seconds 60 and 62 become 58.
uint16_t NearestValidDosTime(uint16_t time);

} // namespace sfx
