// The program's entry point, in place of the C library's start file for static position-
// independent programs. The kernel maps the program anywhere and jumps to _start; before any code
// may use a pointer in the data, the program must add its load address to each of them. The linker
// packs those relocations into a bitmap (DT_RELR, some 2 KB smaller than the 24 bytes a pointer
// they take as ordinary relocations), which musl's start file cannot read, so the program applies
// them itself, then hands over to musl's start-up, which calls main.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <elf.h>
#include <sys/mman.h>

extern "C" {

// Made by the linker: the program's own ELF header, at its load address, and its dynamic section.
extern const Elf64_Ehdr __ehdr_start __attribute__((visibility("hidden")));
extern const Elf64_Dyn _DYNAMIC[] __attribute__((visibility("hidden")));

using MainFunction = int(int, char**, char**);
int __libc_start_main(MainFunction* main, int argc, char** argv, void (*)(), void (*)(),
                      void (*)());

// From _start: the stack as the kernel left it (argc, then argv), and main's address.
[[noreturn]] __attribute__((used)) void StartProgram(uintptr_t* stack, MainFunction* main);

} // extern "C"

// The stack must be 16-byte aligned at a call; main's address is taken here, as C++ may not.
asm(R"(
    .text
    .globl _start
    .type _start, @function
_start:
    xor %ebp, %ebp
    mov %rsp, %rdi
    lea main(%rip), %rsi
    and $-16, %rsp
    call StartProgram
    hlt
)");

namespace {

// The packed relocations' tags of the ELF gABI, newer than musl's <elf.h>.
constexpr Elf64_Sxword kTagRelrSize = 35;
constexpr Elf64_Sxword kTagRelr = 36;

// Nothing here may read a pointer from the data before the relocations are applied, nor use the
// stack canary, which musl's start-up sets up later (this file is built without one).
void ApplyRelocations(uintptr_t base) {
    const Elf64_Rela* rela = nullptr;
    const uint64_t* relr = nullptr;
    size_t relaSize = 0, relrSize = 0;
    for (const Elf64_Dyn* entry = _DYNAMIC; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_RELA:
            rela = reinterpret_cast<const Elf64_Rela*>(base + entry->d_un.d_ptr);
            break;
        case DT_RELASZ:
            relaSize = entry->d_un.d_val;
            break;
        case kTagRelr:
            relr = reinterpret_cast<const uint64_t*>(base + entry->d_un.d_ptr);
            break;
        case kTagRelrSize:
            relrSize = entry->d_un.d_val;
            break;
        }
    }
    // The linker writes each table with its size; the analyzer cannot know that a size never
    // comes without its table.
    // NOLINTBEGIN(clang-analyzer-core.NullDereference)
    // A static program has relative relocations only: the load address plus the addend.
    for (size_t i = 0; i < relaSize / sizeof(Elf64_Rela); ++i) {
        if (ELF64_R_TYPE(rela[i].r_info) != R_X86_64_RELATIVE) __builtin_trap();
        *reinterpret_cast<uint64_t*>(base + rela[i].r_offset) = base + rela[i].r_addend;
    }
    // DT_RELR: an even entry is the address of a word to relocate, the next word following; an
    // odd one a bitmap of which of the next 63 words are.
    uint64_t* next = nullptr;
    for (size_t i = 0; i < relrSize / sizeof(uint64_t); ++i) {
        uint64_t entry = relr[i];
        if ((entry & 1) == 0) {
            next = reinterpret_cast<uint64_t*>(base + entry);
            *next++ += base;
            continue;
        }
        uint64_t* word = next;
        for (uint64_t bits = entry >> 1; bits != 0; bits >>= 1, ++word)
            if ((bits & 1) != 0) *word += base;
        next += 63;
    }
    // NOLINTEND(clang-analyzer-core.NullDereference)
}

// Full RELRO: the relocated data, the GOT and the dynamic section become read-only, every page
// they touch, which the program's layout (program.ld) keeps for them alone. It runs as the first
// constructor, inside musl's start-up, where mprotect may set errno.
__attribute__((constructor(101))) void ProtectRelocatedData() {
    auto base = reinterpret_cast<uintptr_t>(&__ehdr_start);
    auto* headers = reinterpret_cast<const Elf64_Phdr*>(base + __ehdr_start.e_phoff);
    for (unsigned i = 0; i < __ehdr_start.e_phnum; ++i) {
        if (headers[i].p_type != PT_GNU_RELRO) continue;
        constexpr uintptr_t kPage = 4096;
        uintptr_t start = (base + headers[i].p_vaddr) & ~(kPage - 1);
        uintptr_t end = (base + headers[i].p_vaddr + headers[i].p_memsz + kPage - 1) & ~(kPage - 1);
        if (mprotect(reinterpret_cast<void*>(start), end - start, PROT_READ) != 0) abort();
    }
}

} // namespace

void StartProgram(uintptr_t* stack, MainFunction* main) {
    ApplyRelocations(reinterpret_cast<uintptr_t>(&__ehdr_start));
    __libc_start_main(main, static_cast<int>(stack[0]), reinterpret_cast<char**>(stack + 1),
                      nullptr, nullptr, nullptr);
    __builtin_unreachable();
}
