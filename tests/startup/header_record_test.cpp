// The header record in the built program: the builder patches the first occurrence of the marker,
// so that occurrence must be the record the program reads at run time, and the shipped program
// holds no other.
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startup/sfx_header.h"
#include "support/files.h"

namespace {

std::vector<size_t> MarkerOffsets(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> found;
    for (size_t p = 0; p + sfx::kMarkerSize <= bytes.size(); ++p)
        if (memcmp(&bytes[p], sfx::kRecordMarker, sfx::kMarkerSize) == 0) found.push_back(p);
    return found;
}

// A symbol's name as the source spells it ("sfx::sfxHeader"); a C name as it is.
std::string Demangled(const char* symbol) {
    int status = 0;
    char* name = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    std::string result = status == 0 && name != nullptr ? name : symbol;
    free(name);
    return result;
}

// The file offset of the first byte of the symbol that the source names so, from the unstripped
// program's symbol and section tables.
size_t SymbolFileOffset(const std::vector<uint8_t>& elf, const char* name) {
    Elf64_Ehdr header;
    memcpy(&header, elf.data(), sizeof header);
    auto section = [&](size_t i) {
        Elf64_Shdr s;
        memcpy(&s, &elf[header.e_shoff + i * header.e_shentsize], sizeof s);
        return s;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr table = section(i);
        if (table.sh_type != SHT_SYMTAB) continue;
        Elf64_Shdr names = section(table.sh_link);
        for (size_t k = 0; k < table.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym symbol;
            memcpy(&symbol, &elf[table.sh_offset + k * sizeof symbol], sizeof symbol);
            if (Demangled(reinterpret_cast<const char*>(&elf[names.sh_offset + symbol.st_name])) !=
                name)
                continue;
            Elf64_Shdr home = section(symbol.st_shndx);
            return home.sh_offset + (symbol.st_value - home.sh_addr);
        }
    }
    return 0;
}

} // namespace

TEST(HeaderRecord, TheMarkerOccursOnceAndIsTheRecord) {
    std::vector<uint8_t> program = tarvel_test::ReadBytes(TARVEL_SFX_PROGRAM);
    std::vector<uint8_t> unstripped =
        tarvel_test::ReadBytes(std::string(TARVEL_SFX_PROGRAM) + ".unstripped");
    ASSERT_FALSE(program.empty());
    ASSERT_FALSE(unstripped.empty());

    size_t record = SymbolFileOffset(unstripped, "sfx::sfxHeader");
    ASSERT_NE(record, 0u) << "the record's symbol was not found";
    // Debugging information, behind the loaded data, may spell the marker's constant out; the
    // record still comes first.
    ASSERT_FALSE(MarkerOffsets(unstripped).empty());
    EXPECT_EQ(MarkerOffsets(unstripped).front(), record);
    // Stripping drops tables behind the loaded data only, so the record keeps its offset.
    EXPECT_EQ(MarkerOffsets(program), std::vector<size_t>{record});
}
