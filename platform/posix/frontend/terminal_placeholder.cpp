// FIXME: stands in for the terminal front end until it lands; that work deletes this file.
#include "platform/posix/frontend/frontend.h"

namespace win::frontend {

FrontEnd* OpenTerminalFrontEnd() {
    return nullptr;
}

} // namespace win::frontend
