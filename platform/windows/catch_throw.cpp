// Catch and Throw: the context is setjmp's. The dialogs' modal loops are left as they are: no
// abort of the program leaves one (its two frames lie inside them).
#include "platform/kernel.h"

namespace win {

std::jmp_buf& PrepareCatch(CATCHBUF& buffer) {
    buffer.modalLoops = 0;
    return buffer.context;
}

void Throw(CATCHBUF& buffer, int code) {
    std::longjmp(buffer.context, code);
}

} // namespace win
