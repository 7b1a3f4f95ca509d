// The KERNEL file calls over the Win32 files (native/files.cpp).
#include "platform/kernel.h"
#include "platform/windows/native/native.h"

namespace win {

// The share mode is always deny-write: the only file the program opens for reading is its own.
HFILE _lopen(const char* path, int /*mode*/) {
    return native::OpenForReading(path);
}

HFILE _lcreat(const char* path, int /*attribute*/) {
    return native::CreateForWriting(path);
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    long moved = native::Read(file, buffer, count);
    return moved < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(moved);
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    long moved = native::Write(file, buffer, count);
    return moved < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(moved);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    return static_cast<LONG>(native::Seek(file, offset, origin));
}

HFILE _lclose(HFILE file) {
    return native::Close(file) ? 0 : HFILE_ERROR;
}

} // namespace win
