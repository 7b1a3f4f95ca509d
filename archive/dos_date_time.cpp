/*
 * Takes each packed field apart, clamps it to its range and packs it again, so a valid stamp comes
 * back unchanged.
 */
#include "archive/dos_date_time.h"

namespace sfx {

namespace {

unsigned Clamped(unsigned value, unsigned lowest, unsigned highest) {
    return value < lowest ? lowest : value > highest ? highest : value;
}

unsigned DaysIn(unsigned year, unsigned month) {
    constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2100 is within the date's range but no leap year: 30 February 2100 becomes the 28th.
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

uint16_t NearestValidDosDate(uint16_t date) {
    unsigned years = date >> 9;
    unsigned month = Clamped(date >> 5 & 0x0F, 1, 12);
    // Needs the month already clamped, because DaysIn indexes its table with month - 1.
    unsigned day = Clamped(date & 0x1F, 1, DaysIn(1980 + years, month));
    return static_cast<uint16_t>(years << 9 | month << 5 | day);
}

uint16_t NearestValidDosTime(uint16_t time) {
    unsigned hours = Clamped(time >> 11, 0, 23);
    unsigned minutes = Clamped(time >> 5 & 0x3F, 0, 59);
    unsigned halfSeconds = Clamped(time & 0x1F, 0, 29);
    return static_cast<uint16_t>(hours << 11 | minutes << 5 | halfSeconds);
}

} // namespace sfx
