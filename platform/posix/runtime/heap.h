// The static program's heap: a small allocator in place of the C library's general-purpose one,
// which would be the largest single part of the program.
//
// Blocks come in power-of-two classes from 32 bytes to 64 KiB, header included, carved from
// mappings of 256 KiB and kept on a free list per class once freed; a larger block has a mapping
// of its own, which Release gives back. Every block starts 16-byte aligned behind a 16-byte
// header that records its class and a check word: releasing a block twice, or one whose header
// was overwritten, ends the program instead of corrupting the free lists. The program has one
// thread, so nothing is locked.
//
// cxx_runtime.cpp and heap_entry_points.cpp put malloc, calloc, realloc, free and operator new on
// it; the tests use it through these names.
#pragma once

#include <cstddef>

namespace tarvel::heap {

// size bytes, or nullptr when no memory is left. Contents undefined.
void* Allocate(size_t size);
// count * size zero bytes, or nullptr (also when the product overflows).
void* AllocateZeroed(size_t count, size_t size);
// A block of size bytes holding the first bytes of block (as many as both have), or nullptr with
// block left as it was. block may be nullptr.
void* Resize(void* block, size_t size);
// Gives the block back; nullptr is ignored.
void Release(void* block);
// How many bytes the block can hold.
size_t Capacity(const void* block);

} // namespace tarvel::heap
