// The C library's allocation functions on the program's own heap (heap.h). The C library's own
// functions that allocate (fopen, getpwuid) take their memory from here too.
#include <cerrno>
#include <cstdlib>

#include "platform/posix/runtime/heap.h"

namespace {

void* NoteFailure(void* block) {
    if (block == nullptr) errno = ENOMEM;
    return block;
}

} // namespace

extern "C" {

void* malloc(size_t size) {
    return NoteFailure(tarvel::heap::Allocate(size));
}

void* calloc(size_t count, size_t size) {
    return NoteFailure(tarvel::heap::AllocateZeroed(count, size));
}

void* realloc(void* block, size_t size) {
    return NoteFailure(tarvel::heap::Resize(block, size));
}

void free(void* block) {
    tarvel::heap::Release(block);
}

// musl's own allocation inside the C library (the time zone's rules, for one) asks for
// __libc_malloc, which would otherwise bring a second allocator of 700 bytes along.
void* __libc_malloc(size_t size) {
    return NoteFailure(tarvel::heap::Allocate(size));
}

} // extern "C"
