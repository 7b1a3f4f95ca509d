// The C library's mktime and localtime_r, plainly (plain_time.h).
#include <ctime>

#include "platform/posix/runtime/plain_time.h"

extern "C" {

time_t mktime(struct tm* fields) {
    return tarvel::plain::MakeTime(fields);
}

struct tm* localtime_r(const time_t* when, struct tm* fields) {
    return tarvel::plain::LocalTime(when, fields);
}

} // extern "C"
