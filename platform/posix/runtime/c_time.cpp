// The C library's mktime, plainly (plain_time.h).
#include <ctime>

#include "platform/posix/runtime/plain_time.h"

extern "C" time_t mktime(struct tm* fields) {
    return tarvel::plain::MakeTime(fields);
}
