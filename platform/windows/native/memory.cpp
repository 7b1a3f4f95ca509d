// Local and global memory from the process heap, zero-filled.
#include "platform/windows/native/native.h"
#include "platform/windows/native/win32.h"

namespace native {

// Hands out zero-filled blocks: local ones are fixed and used by pointer, global ones are movable
// handles that need GlobalPin for an address.
void* LocalZeroed(size_t bytes) {
    return LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes == 0 ? 1 : bytes);
}

void LocalRelease(void* block) {
    LocalFree(block);
}

Handle GlobalZeroed(size_t bytes) {
    // Win32 makes a movable block of 0 bytes discarded, so one byte is requested.
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes == 0 ? 1 : bytes);
}

void* GlobalPin(Handle block) {
    return GlobalLock(block);
}

void GlobalUnpin(Handle block) {
    GlobalUnlock(block);
}

void GlobalRelease(Handle block) {
    GlobalFree(block);
}

size_t GlobalBytes(Handle block) {
    return GlobalSize(block);
}

} // namespace native
