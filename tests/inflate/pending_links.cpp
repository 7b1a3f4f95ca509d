// FIXME: the message table and the abort poll are not in the build yet. These weak stand-ins
// only let the decoder tests link (the decoder never calls them in memory output mode); the real
// definitions take their place as soon as they are linked, and this file goes when they land.
#include "startup/message_table.h"
#include "ui/abort_poll.h"

namespace sfx {

[[gnu::weak]] const char* LookupMessage(unsigned) {
    return "%s";
}
[[gnu::weak]] int PollForAbort() {
    return 0;
}

} // namespace sfx
