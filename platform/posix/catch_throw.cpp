// Catch and Throw: the context is setjmp's, and Throw ends the modal loops it leaves before it
// returns there.
#include "platform/kernel.h"
#include "platform/posix/user/window_system.h"

namespace win {

std::jmp_buf& PrepareCatch(CATCHBUF& buffer) {
    buffer.modalLoops = user::ModalLoopsRunning();
    return buffer.context;
}

void Throw(CATCHBUF& buffer, int code) {
    user::EndModalLoops(buffer.modalLoops);
    std::longjmp(buffer.context, code);
}

} // namespace win
