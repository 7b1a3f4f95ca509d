// Local and global memory from the C++ heap: global blocks always zero-filled, local ones when
// LMEM_ZEROINIT asks.
#include <cstdlib>
#include <new>

#include "platform/kernel.h"
#include "platform/testing.h"

namespace win {

// Hands out memory blocks from the C heap, with hooks through which tests watch or fail
// allocations. A global handle points to this small header, which owns a separately allocated data
// block; GlobalLock returns the data and GlobalFree releases both. Local handles are the heap
// pointers themselves. Both allocators pass through InjectedFailure before touching the heap.
struct GlobalBlock {
    void* data;
    DWORD size;
};

namespace {

unsigned allocationsUntilFailure; // 0: the seam is off
void (*allocationObserver)(unsigned bytes);
void (*localBlockObserver)(int change); // null: the seam is off

bool InjectedFailure(unsigned bytes) {
    if (allocationObserver != nullptr) allocationObserver(bytes);
    if (allocationsUntilFailure == 0) return false;
    // Set to 3, the counter lets two allocations pass and fails the third; it then stands at 0, so
    // later ones succeed again.
    return --allocationsUntilFailure == 0;
}

} // namespace

void testing::FailAllocation(unsigned nth) {
    allocationsUntilFailure = nth;
}

void testing::WatchAllocations(void (*observer)(unsigned bytes)) {
    allocationObserver = observer;
}

void testing::WatchLocalBlocks(void (*observer)(int change)) {
    localBlockObserver = observer;
}

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    if (InjectedFailure(bytes)) return nullptr;
    // malloc(0) may return null, which callers would take for a failure.
    if (bytes == 0) bytes = 1;
    HLOCAL block = (flags & LMEM_ZEROINIT) != 0 ? calloc(1, bytes) : malloc(bytes);
    if (block != nullptr && localBlockObserver != nullptr) localBlockObserver(+1);
    return block;
}

HLOCAL LocalFree(HLOCAL block) {
    if (block != nullptr && localBlockObserver != nullptr) localBlockObserver(-1);
    free(block);
    return nullptr;
}

HGLOBAL GlobalAlloc(UINT /*flags*/, DWORD bytes) {
    if (InjectedFailure(bytes)) return nullptr;
    auto* block = static_cast<GlobalBlock*>(malloc(sizeof(GlobalBlock)));
    if (block == nullptr) return nullptr;
    block->data = calloc(1, bytes == 0 ? 1 : bytes);
    if (block->data == nullptr) {
        free(block);
        return nullptr;
    }
    // Keeps the size asked for, so GlobalSize reports 0 for an empty block although one byte was
    // allocated.
    block->size = bytes;
    return block;
}

DWORD GlobalSize(HGLOBAL block) {
    return block == nullptr ? 0 : block->size;
}

void* GlobalLock(HGLOBAL block) {
    return block == nullptr ? nullptr : block->data;
}

BOOL GlobalUnlock(HGLOBAL /*block*/) {
    return FALSE; // no lock count is kept: the block is unlocked
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (block != nullptr) {
        free(block->data);
        free(block);
    }
    return nullptr;
}

} // namespace win
