// Standard output and error over the console calls (native/console.cpp).
#include "platform/console.h"
#include "platform/windows/native/native.h"

namespace win {

void WriteStdHandle(DWORD stream, const char* text) {
    native::WriteStandard(stream, text);
}

int StdHandleColumns(DWORD stream) {
    return native::StandardColumns(stream);
}

} // namespace win
