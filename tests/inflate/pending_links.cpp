// FIXME: the message table is not in the build yet. This weak stand-in only lets these tests
// link; the real definition takes its place as soon as it is linked, and this file goes when it
// lands. No test depends on the text it gives.
#include "startup/message_table.h"

namespace sfx {

[[gnu::weak]] const char* LookupMessage(unsigned) {
    return "%s";
}

} // namespace sfx
