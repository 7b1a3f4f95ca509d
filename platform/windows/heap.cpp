// The C++ heap operators over the C heap. The program is built without exceptions, so the
// library's own operators, which carry its exception machinery, would only add to its size.
#include <cstdlib>
#include <new>

// The library's definition comes with its new-handler functions and their unwind tables.
namespace std {
const nothrow_t nothrow{};
} // namespace std

void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return malloc(bytes == 0 ? 1 : bytes);
}

void operator delete(void* block) noexcept {
    free(block);
}

void operator delete(void* block, size_t) noexcept {
    free(block);
}
