// size-report: how the stripped program's bytes divide among its parts, and whether it keeps its
// budget.
//
//   size-report --program FILE --budget BYTES --parts-program FILE --parts-unstripped FILE
//               --map FILE [--part TARGET=NAME]... [--files PREFIX=NAME]... [--detail]
//
// FILE of --program is the shipped program, stripped. The parts are read from the link map of the
// parts program, the same objects linked without link-time optimisation (or the shipped program
// itself when it has none), whose stripped and unstripped files are given too. Every input
// section that the map places in a section the file carries (allocated and not zero-filled, as the
// unstripped file's section table says) counts for the part its object came from: an object of
// CMake target TARGET (…/CMakeFiles/TARGET.dir/…) for that target's part, a file whose path
// starts with PREFIX (the C library, the compiler's helper library) for NAME. What no part holds
// is the rest: the ELF and program headers, what the linker makes itself (the dynamic section,
// the relocations) and alignment. The parts and the rest add up to the parts program's size;
// link-time optimisation takes that to the shipped size.
//
// Prints the table; with a budget (not 0), exits 1 past it, naming the largest parts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/elf_file/elf_file.h"

namespace {

struct Options {
    std::string program, partsProgram, partsUnstripped, map;
    uint64_t budget = 0;
    bool detail = false;
    std::map<std::string, std::string> targetParts;
    std::vector<std::pair<std::string, std::string>> fileParts; // prefix, part
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "size-report: %s\n", what.c_str());
    std::exit(2);
}

std::pair<std::string, std::string> Split(const std::string& text) {
    size_t equals = text.find('=');
    if (equals == std::string::npos) Fail("expected NAME=VALUE, got " + text);
    return {text.substr(0, equals), text.substr(equals + 1)};
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--detail") {
            options.detail = true;
            continue;
        }
        if (i + 1 >= argc) Fail(option + " needs a value");
        std::string value = argv[++i];
        if (option == "--program")
            options.program = value;
        else if (option == "--parts-program")
            options.partsProgram = value;
        else if (option == "--parts-unstripped")
            options.partsUnstripped = value;
        else if (option == "--map")
            options.map = value;
        else if (option == "--budget")
            options.budget = std::stoull(value);
        else if (option == "--part")
            options.targetParts.insert(Split(value));
        else if (option == "--files")
            options.fileParts.push_back(Split(value));
        else
            Fail("unknown option " + option);
    }
    if (options.program.empty() || options.partsProgram.empty() ||
        options.partsUnstripped.empty() || options.map.empty())
        Fail("--program, --parts-program, --parts-unstripped and --map are required");
    return options;
}

elf_file::File ReadElf(const std::string& path) {
    elf_file::File file;
    if (!elf_file::Read("size-report", path, &file)) std::exit(2);
    return file;
}

// The bytes between the end of the file's first loaded segment and the start of the next. The
// usual layout pads there to end the data made read-only after relocation on a page boundary,
// so that code and read-only data may grow by that much before the file grows at all; the static
// program's own layout needs none (platform/posix/runtime/program.ld).
uint64_t PaddingBetweenSegments(const std::string& path) {
    elf_file::File elf = ReadElf(path);
    constexpr uint64_t kLoad = 1;
    std::vector<std::pair<uint64_t, uint64_t>> loads; // offset, file size
    for (uint64_t i = 0; i < elf.ProgramHeaderCount(); ++i) {
        uint64_t header = elf.ProgramHeaders() + i * elf.ProgramHeaderSize();
        if (elf.Load(header, 4) == kLoad)
            loads.push_back({elf.Load(header + 8, 8), elf.Load(header + 32, 8)});
    }
    if (!elf.ok) Fail(path + ": program headers past the end");
    std::sort(loads.begin(), loads.end());
    if (loads.size() < 2 || loads[1].first < loads[0].first + loads[0].second) return 0;
    return loads[1].first - (loads[0].first + loads[0].second);
}

// Names of the sections whose bytes the loaded file carries: SHF_ALLOC, and not SHT_NOBITS.
std::set<std::string> SectionsWithBytes(const std::string& path) {
    elf_file::File elf = ReadElf(path);
    uint64_t table = elf.SectionHeaders(), entrySize = elf.SectionHeaderSize();
    uint64_t count = elf.SectionHeaderCount(), namesIndex = elf.SectionNamesIndex();
    if (table == 0 || namesIndex >= count) Fail(path + " has no section table");
    uint64_t names = elf.Load(table + namesIndex * entrySize + 24, 8);
    constexpr uint64_t kNoBits = 8, kAlloc = 2;
    std::set<std::string> sections;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t header = table + i * entrySize;
        uint64_t name = names + elf.Load(header, 4);
        if (name >= elf.bytes.size()) Fail(path + ": a section name lies outside the file");
        if ((elf.Load(header + 8, 8) & kAlloc) == 0 || elf.Load(header + 4, 4) == kNoBits) continue;
        sections.insert(reinterpret_cast<const char*>(elf.bytes.data() + name));
    }
    if (!elf.ok) Fail(path + ": section headers past the end");
    return sections;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool IsNumber(const std::string& word) {
    return word.size() > 2 && word[0] == '0' && word[1] == 'x';
}

// One input section of the map: its size and the file it came from.
struct Piece {
    std::string outputSection;
    uint64_t size;
    std::string file;
};

// The input sections of the memory map. An input section's line starts with one blank and its
// name, followed by address, size and file, or by nothing when the name is long: the address,
// size and file then stand on the next line. Output sections start in the first column.
std::vector<Piece> ReadMap(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path);
    std::string line;
    while (std::getline(in, line) && line.rfind("Linker script and memory map", 0) != 0) {
    }
    std::vector<Piece> pieces;
    std::string output;
    bool pendingInput = false;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> words = Words(line);
        if (line[0] != ' ') {
            output = words[0];
            pendingInput = false;
            continue;
        }
        bool startsWithName = line.size() > 1 && line[1] != ' ';
        if (startsWithName) {
            if (words[0] == "*fill*" || words[0].rfind("*(", 0) == 0) continue;
            if (words.size() == 1) {
                pendingInput = true;
                continue;
            }
            words.erase(words.begin());
        } else if (!pendingInput) {
            continue; // a symbol, or a statement of the linker script
        }
        pendingInput = false;
        if (words.size() < 3 || !IsNumber(words[0]) || !IsNumber(words[1])) continue;
        std::string file = line.substr(line.find(words[2]));
        pieces.push_back({output, std::stoull(words[1], nullptr, 16), file});
    }
    return pieces;
}

std::string PartOf(const Options& options, const std::string& file) {
    const std::string marker = "/CMakeFiles/";
    size_t at = file.find(marker);
    if (at != std::string::npos) {
        size_t start = at + marker.size();
        size_t end = file.find(".dir/", start);
        auto found = options.targetParts.find(file.substr(start, end - start));
        if (found != options.targetParts.end()) return found->second;
    }
    for (const auto& [prefix, part] : options.fileParts)
        if (file.rfind(prefix, 0) == 0) return part;
    return "other objects";
}

std::string Grouped(uint64_t value) {
    std::string digits = std::to_string(value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    Options options = ParseOptions(argc, argv);
    uint64_t fileSize = std::filesystem::file_size(options.program);
    uint64_t partsSize = std::filesystem::file_size(options.partsProgram);
    std::set<std::string> carried = SectionsWithBytes(options.partsUnstripped);

    std::map<std::string, uint64_t> parts;
    std::map<std::string, uint64_t> files;
    uint64_t attributed = 0;
    // What the linker makes itself, which the map puts down to whichever file came first.
    const std::set<std::string> linkerMade = {".gnu.hash", ".dynsym",  ".dynstr", ".rela.dyn",
                                              ".relr.dyn", ".dynamic", ".got"};
    for (const Piece& piece : ReadMap(options.map)) {
        if (piece.size == 0 || carried.count(piece.outputSection) == 0 ||
            linkerMade.count(piece.outputSection) != 0)
            continue;
        parts[PartOf(options, piece.file)] += piece.size;
        files[piece.file] += piece.size;
        attributed += piece.size;
    }
    if (attributed > partsSize) Fail("the map holds more bytes than the program");

    std::vector<std::pair<std::string, uint64_t>> sorted(parts.begin(), parts.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    bool over = options.budget != 0 && fileSize > options.budget;
    std::printf("tarvel-sfx: %s bytes stripped", Grouped(fileSize).c_str());
    if (options.budget != 0)
        std::printf(", budget %s, %s %s", Grouped(options.budget).c_str(),
                    Grouped(over ? fileSize - options.budget : options.budget - fileSize).c_str(),
                    over ? "over" : "left");
    uint64_t padding = PaddingBetweenSegments(options.program);
    if (padding != 0)
        std::printf("; %s of padding in front of the data, by which the code may grow before "
                    "the file does",
                    Grouped(padding).c_str());
    std::printf("\n");
    for (const auto& [part, size] : sorted)
        std::printf("  %-24s %8s\n", part.c_str(), Grouped(size).c_str());
    std::printf("  %-24s %8s  (ELF headers, dynamic section, relocations, alignment)\n", "the rest",
                Grouped(partsSize - attributed).c_str());
    if (partsSize != fileSize)
        std::printf(
            "  %-24s %7s%s  (the parts linked without it come to %s)\n", "link-time optimisation",
            partsSize > fileSize ? "-" : "+",
            Grouped(partsSize > fileSize ? partsSize - fileSize : fileSize - partsSize).c_str(),
            Grouped(partsSize).c_str());

    if (options.detail) {
        std::vector<std::pair<std::string, uint64_t>> byFile(files.begin(), files.end());
        std::sort(byFile.begin(), byFile.end(),
                  [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [file, size] : byFile)
            std::printf("  %8s  %s\n", Grouped(size).c_str(), file.c_str());
    }

    if (over) {
        std::string largest;
        for (size_t i = 0; i < sorted.size() && i < 3; ++i)
            largest += (i > 0 ? ", " : "") + sorted[i].first + " " + Grouped(sorted[i].second);
        std::fprintf(stderr,
                     "tarvel-sfx is %s bytes over its budget of %s; the largest parts: %s\n",
                     Grouped(fileSize - options.budget).c_str(), Grouped(options.budget).c_str(),
                     largest.c_str());
        return 1;
    }
    return 0;
}
