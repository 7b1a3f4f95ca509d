// Local and global memory over the Win32 heaps (native/memory.cpp), zero-filled.
#include "platform/kernel.h"
#include "platform/windows/native/native.h"

namespace win {

HLOCAL LocalAlloc(UINT /*flags*/, UINT bytes) {
    return native::LocalZeroed(bytes);
}

HLOCAL LocalFree(HLOCAL block) {
    if (block != nullptr) native::LocalRelease(block);
    return nullptr;
}

// A global block's handle is the Win32 handle itself.
HGLOBAL GlobalAlloc(UINT /*flags*/, DWORD bytes) {
    return static_cast<HGLOBAL>(native::GlobalZeroed(bytes));
}

void* GlobalLock(HGLOBAL block) {
    return block == nullptr ? nullptr : native::GlobalPin(block);
}

BOOL GlobalUnlock(HGLOBAL block) {
    if (block != nullptr) native::GlobalUnpin(block);
    return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (block != nullptr) native::GlobalRelease(block);
    return nullptr;
}

DWORD GlobalSize(HGLOBAL block) {
    return block == nullptr ? 0 : static_cast<DWORD>(native::GlobalBytes(block));
}

} // namespace win
