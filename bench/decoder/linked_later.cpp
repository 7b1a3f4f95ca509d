// The benchmarks decode in memory output mode, which never shows a message or polls. Weak, so
// that the real definitions take over wherever the core links them in.
#include <cstdlib>

#include "startup/message_table.h"
#include "ui/abort_poll.h"

namespace sfx {

[[gnu::weak]] const char* LookupMessage(unsigned) {
    abort();
}
[[gnu::weak]] int PollForAbort() {
    abort();
}

} // namespace sfx
