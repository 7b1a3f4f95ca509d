// What compiled C++ code expects of a C++ runtime library, for the static program, which links
// none: the program is built without exceptions and without RTTI, so it needs only the global
// allocation functions, the handler of a pure virtual call and the handle of its own module for
// static destructors. Allocation goes to the C library's heap, like every other block.
#include <cstdlib>
#include <new>

namespace std {
const nothrow_t nothrow{};
} // namespace std

// Without exceptions there is nothing to throw when memory runs out; every allocation that may
// fail asks with std::nothrow and checks the result.
void* operator new(std::size_t size) {
    void* block = malloc(size == 0 ? 1 : size);
    if (block == nullptr) abort();
    return block;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return malloc(size == 0 ? 1 : size);
}

void operator delete(void* block) noexcept {
    free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    free(block);
}

extern "C" {

// Reached only through a vtable slot of an abstract class, which no object of the program has.
[[noreturn]] void __cxa_pure_virtual() {
    abort();
}

// The handle that __cxa_atexit is given for this module's static destructors; the startup files
// of a full C++ toolchain would define it.
__attribute__((visibility("hidden"))) void* __dso_handle = &__dso_handle;

} // extern "C"
