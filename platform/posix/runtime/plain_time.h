// Plain mktime and localtime_r for the static program: local time to UTC and back, as the C
// standard has them, with the local zone read the way POSIX systems give it. musl's time-zone
// code, which the program needs only for this, is some 7 KB; this is less than half of that.
#pragma once

#include <ctime>

namespace tarvel::plain {

// mktime: the seconds since the epoch of the local time in *time, whose fields may lie outside
// their ranges (they are carried over: the 32nd of a month is the 1st of the next). tm_isdst
// above 0 says daylight saving time is in effect, 0 that it is not, below 0 that it is not known;
// a time that falls in a change of the clocks is taken with the offset before the change. On
// return every field holds the normalised local time, tm_wday, tm_yday, tm_isdst and tm_gmtoff
// included. Returns (time_t)-1 only when the time does not fit.
//
// The local zone, read once: TZ as glibc reads it, a file of the zone database (":Europe/Berlin",
// "Europe/Berlin", "EST5EDT", or a path) where one has that name, else a rule such as
// "CET-1CEST,M3.5.0,M10.5.0/3"; without TZ /etc/localtime; an empty TZ, or nothing readable, is
// UTC. A zone that counts leap seconds ("right/...") counts them in every time_t, as glibc does.
time_t MakeTime(struct tm* time);

// localtime_r: the local time of *when in *fields, which it returns; nullptr when the year does
// not fit.
struct tm* LocalTime(const time_t* when, struct tm* fields);

// Forgets the zone read, so that the next MakeTime reads TZ again (for tests).
void ForgetZone();

} // namespace tarvel::plain
