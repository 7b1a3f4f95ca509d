/*
 * Maps the usable pages and two more in one block, then makes the first and last inaccessible.
 */
#include "guarded_area.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace fuzz {

GuardedArea::GuardedArea(size_t capacity) : capacity_(capacity) {
    auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Protection works by whole pages: with 4096-byte pages, a capacity of 5000 gives 8192.
    size_t span = (capacity + page - 1) / page * page;
    auto* base = static_cast<uint8_t*>(
        mmap(nullptr, span + 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base == MAP_FAILED) abort();
    front_ = base + page;
    back_ = front_ + span;
    if (mprotect(base, page, PROT_NONE) != 0 || mprotect(back_, page, PROT_NONE) != 0) abort();
}

} // namespace fuzz
