/*
 * Holds the program-wide work blocks, taken from the local heap, where a null pointer marks a
 * block that is not held. AllocateBuffers can therefore be called again to get only what is
 * absent, and FreeBuffers can follow a partial failure or an earlier FreeBuffers.
 */
#include "startup/buffers.h"

#include <cstdint>

#include "archive/buffered_io.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"

namespace sfx {

uint8_t* slidingWindow;
uint8_t* inputBlock;
uint8_t* outputBlock;

namespace {

bool Allocate(uint8_t*& block, unsigned size) {
    if (block == nullptr)
        block = static_cast<uint8_t*>(
            win::LocalAlloc(win::LMEM_ZEROINIT, static_cast<win::UINT>(size)));
    return block != nullptr;
}

void Free(uint8_t*& block) {
    if (block != nullptr) {
        win::LocalFree(block);
        block = nullptr;
    }
}

} // namespace

bool AllocateBuffers() {
    // Each block is tried even when an earlier one failed; joining the calls themselves with &&
    // would skip the later ones.
    bool window = Allocate(slidingWindow, kWindowBlockSize);
    bool input = Allocate(inputBlock, kIoBlockSize);
    bool output = Allocate(outputBlock, kIoBlockSize);
    return window && input && output;
}

void FreeBuffers() {
    Free(slidingWindow);
    Free(inputBlock);
    Free(outputBlock);
}

} // namespace sfx
