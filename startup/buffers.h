// The three blocks that live from start-up to shutdown: the decoder's sliding window
// (inflate/inflate.h) and the input and output blocks (archive/buffered_io.h). Start-up, and any
// test, fuzzer or benchmark that runs the decoder or an unzip run, gets them here.
#pragma once

namespace sfx {

// Allocates each block that is not there yet, zero-filled. False when any could not be had; the
// blocks that could are kept, for FreeBuffers.
bool AllocateBuffers();
// Frees the blocks that are there and sets them to null.
void FreeBuffers();

} // namespace sfx
