#include "platform/posix/runtime/heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace tarvel::heap {

namespace {

struct Header {
    size_t size;     // the block's size with its header: a class's size, or its mapping's length
    uintptr_t check; // the header's address XOR kInUse while allocated, XOR kFree once released
};

constexpr size_t kHeader = sizeof(Header);
static_assert(kHeader == 16, "blocks stay 16-byte aligned behind the header");
constexpr unsigned kClasses = 12;
constexpr size_t kSmallestBlock = 32;
constexpr size_t kLargestClassBlock = kSmallestBlock << (kClasses - 1); // 64 KiB
constexpr size_t kChunk = 256 * 1024;
constexpr size_t kPage = 4096;
constexpr uintptr_t kInUse = 0x6b66722d75736564; // any two values that stray bytes seldom match
constexpr uintptr_t kFree = 0x6b66722d66726565;

// Released blocks of each class, linked through the word behind their header.
Header* freeBlocks[kClasses];
// The rest of the latest chunk, from which fresh blocks are cut.
uint8_t* chunkNext;
uint8_t* chunkEnd;

uintptr_t CheckWord(const Header* header, uintptr_t state) {
    return reinterpret_cast<uintptr_t>(header) ^ state;
}

Header*& NextFree(Header* header) {
    return *reinterpret_cast<Header**>(header + 1);
}

void* Map(size_t length) {
    void* mapping =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
}

void* HandOut(Header* header, size_t size) {
    header->size = size;
    header->check = CheckWord(header, kInUse);
    return header + 1;
}

// The header of an allocated block; a block that is not one ends the program.
Header* HeaderOf(const void* block) {
    auto* header = const_cast<Header*>(static_cast<const Header*>(block) - 1);
    if (header->check != CheckWord(header, kInUse)) abort();
    return header;
}

void* AllocateInClass(unsigned index) {
    size_t size = kSmallestBlock << index;
    if (Header* header = freeBlocks[index]) {
        if (header->check != CheckWord(header, kFree)) abort(); // written to after release
        freeBlocks[index] = NextFree(header);
        return HandOut(header, size);
    }
    if (static_cast<size_t>(chunkEnd - chunkNext) < size) {
        auto* chunk = static_cast<uint8_t*>(Map(kChunk));
        if (chunk == nullptr) return nullptr;
        chunkNext = chunk;
        chunkEnd = chunk + kChunk;
    }
    auto* header = reinterpret_cast<Header*>(chunkNext);
    chunkNext += size;
    return HandOut(header, size);
}

} // namespace

void* Allocate(size_t size) {
    if (size > SIZE_MAX / 2) return nullptr;
    size_t needed = size + kHeader;
    if (needed > kLargestClassBlock) {
        size_t length = (needed + kPage - 1) & ~(kPage - 1);
        auto* header = static_cast<Header*>(Map(length));
        return header == nullptr ? nullptr : HandOut(header, length);
    }
    unsigned index = 0;
    while ((kSmallestBlock << index) < needed)
        ++index;
    return AllocateInClass(index);
}

void* AllocateZeroed(size_t count, size_t size) {
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) return nullptr;
    void* block = Allocate(total);
    if (block != nullptr) memset(block, 0, total);
    return block;
}

void* Resize(void* block, size_t size) {
    if (block == nullptr) return Allocate(size);
    size_t capacity = Capacity(block);
    if (size <= capacity) return block;
    void* bigger = Allocate(size);
    if (bigger == nullptr) return nullptr;
    memcpy(bigger, block, capacity);
    Release(block);
    return bigger;
}

void Release(void* block) {
    if (block == nullptr) return;
    Header* header = HeaderOf(block);
    if (header->size > kLargestClassBlock) {
        munmap(header, header->size);
        return;
    }
    unsigned index = static_cast<unsigned>(__builtin_ctzll(header->size / kSmallestBlock));
    header->check = CheckWord(header, kFree);
    NextFree(header) = freeBlocks[index];
    freeBlocks[index] = header;
}

size_t Capacity(const void* block) {
    return HeaderOf(block)->size - kHeader;
}

} // namespace tarvel::heap
