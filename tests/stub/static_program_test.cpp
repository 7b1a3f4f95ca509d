// The shipped program needs nothing of the system it lands on: a self-extracting file starts in a
// root file system that holds only itself, and its ELF headers say static, position independent,
// relocated data read-only after start-up (BIND_NOW), a stack that cannot execute, and no
// interpreter or shared library to load.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_folder.h"

using namespace tarvel_test;

namespace {

#define TARVEL_REQUIRE_STATIC_PROGRAM()                                                            \
    do {                                                                                           \
        if (!TARVEL_STATIC_PROGRAM)                                                                \
            GTEST_SKIP() << "this build's program is linked against glibc (the sanitizer build): " \
                            "only the shipped program is static";                                  \
    } while (0)

// --- ELF, 64-bit little-endian, read by named offset ---------------------------------------------
constexpr uint16_t kTypeDynamic = 3; // ET_DYN: position independent
constexpr uint32_t kLoad = 1, kDynamic = 2, kInterpreter = 3, kStack = 0x6474e551,
                   kRelro = 0x6474e552;
constexpr uint32_t kExecute = 1, kWrite = 2;
constexpr uint64_t kNeeded = 1, kFlags = 30, kFlags1 = 0x6ffffffb;
constexpr uint64_t kBindNow = 0x8, kNow1 = 0x1, kPie1 = 0x08000000;
constexpr uint64_t kPage = 4096;

struct Segment {
    uint32_t type, flags;
    uint64_t offset, address, fileSize, memorySize;
};

struct Elf {
    std::vector<uint8_t> bytes;
    uint16_t type = 0;
    std::vector<Segment> segments;
    std::vector<std::pair<uint64_t, uint64_t>> dynamic; // tag, value

    uint64_t Load(uint64_t at, int width) const {
        if (at + static_cast<uint64_t>(width) > bytes.size()) {
            ADD_FAILURE() << "read past the end of the file at " << at;
            return 0;
        }
        uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | bytes[at + static_cast<uint64_t>(i)];
        return value;
    }
    const Segment* Find(uint32_t wanted) const {
        for (const Segment& segment : segments)
            if (segment.type == wanted) return &segment;
        return nullptr;
    }
    bool HasTag(uint64_t tag) const {
        for (const auto& [t, value] : dynamic)
            if (t == tag) return true;
        return false;
    }
    uint64_t Tag(uint64_t tag) const {
        for (const auto& [t, value] : dynamic)
            if (t == tag) return value;
        return 0;
    }
};

Elf ReadElf(const std::string& path) {
    Elf elf;
    elf.bytes = ReadBytes(path);
    if (elf.bytes.size() < 64 || elf.bytes[0] != 0x7f || elf.bytes[1] != 'E' || elf.bytes[4] != 2 ||
        elf.bytes[5] != 1) {
        ADD_FAILURE() << path << " is no 64-bit little-endian ELF file";
        return elf;
    }
    elf.type = static_cast<uint16_t>(elf.Load(16, 2));
    uint64_t table = elf.Load(32, 8), entrySize = elf.Load(54, 2), count = elf.Load(56, 2);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t at = table + i * entrySize;
        elf.segments.push_back({static_cast<uint32_t>(elf.Load(at, 4)),
                                static_cast<uint32_t>(elf.Load(at + 4, 4)), elf.Load(at + 8, 8),
                                elf.Load(at + 16, 8), elf.Load(at + 32, 8), elf.Load(at + 40, 8)});
    }
    if (const Segment* dynamic = elf.Find(kDynamic)) {
        for (uint64_t at = dynamic->offset; at + 16 <= dynamic->offset + dynamic->fileSize;
             at += 16) {
            uint64_t tag = elf.Load(at, 8);
            if (tag == 0) break;
            elf.dynamic.push_back({tag, elf.Load(at + 8, 8)});
        }
    }
    return elf;
}

} // namespace

TEST(StaticProgram, ElfHeadersSayStaticPieWithFullRelroAndNoExecutableStack) {
    TARVEL_REQUIRE_STATIC_PROGRAM();
    Elf elf = ReadElf(TARVEL_SFX_PROGRAM);
    EXPECT_EQ(elf.type, kTypeDynamic) << "position independent";
    EXPECT_EQ(elf.Find(kInterpreter), nullptr) << "no program interpreter: nothing loads it";
    EXPECT_FALSE(elf.HasTag(kNeeded)) << "no shared library";
    EXPECT_NE(elf.Tag(kFlags1) & kPie1, 0u) << "marked PIE";

    const Segment* stack = elf.Find(kStack);
    ASSERT_NE(stack, nullptr) << "without a stack header the kernel may make the stack executable";
    EXPECT_EQ(stack->flags & kExecute, 0u) << "the stack cannot execute";

    EXPECT_TRUE((elf.Tag(kFlags) & kBindNow) != 0 || (elf.Tag(kFlags1) & kNow1) != 0)
        << "BIND_NOW: nothing is bound after start-up, so all relocated data can be read-only";
    const Segment* relro = elf.Find(kRelro);
    ASSERT_NE(relro, nullptr) << "no RELRO region";
    const Segment* dynamic = elf.Find(kDynamic);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_LE(relro->address, dynamic->address);
    EXPECT_GE(relro->address + relro->memorySize, dynamic->address + dynamic->memorySize)
        << "the dynamic section lies in the RELRO region";
    // The region is made read-only page by page: no page of it may hold data that must stay
    // writable, or that data would either stay writable in the region or stop the program.
    uint64_t relroFirst = relro->address / kPage;
    uint64_t relroLast = (relro->address + relro->memorySize - 1) / kPage;
    for (const Segment& segment : elf.segments) {
        if (segment.type != kLoad) continue;
        EXPECT_FALSE((segment.flags & kExecute) != 0 && (segment.flags & kWrite) != 0)
            << "a segment both writable and executable at " << segment.address;
        bool isRelro = segment.address == relro->address;
        if ((segment.flags & kWrite) == 0 || isRelro || segment.memorySize == 0) continue;
        uint64_t first = segment.address / kPage;
        uint64_t last = (segment.address + segment.memorySize - 1) / kPage;
        EXPECT_TRUE(last < relroFirst || first > relroLast)
            << "writable data at " << segment.address << " shares a page with the RELRO region";
    }
}

// With no display, no terminal and no forced front end, the program says so in one line and ends
// with 2, in a root that holds nothing but the file: no C library, no /proc, no /dev.
TEST(StaticProgram, StartsInAnEmptyRoot) {
    TARVEL_REQUIRE_STATIC_PROGRAM();
    TempFolder folder;
    std::string root = folder / "root";
    std::filesystem::create_directory(root);
    WriteFile(folder / "a.txt", "a\n");
    ASSERT_EQ(Shell("cd " + Quoted(folder.path().string()) + " && zip -q in.zip a.txt"), 0);
    ASSERT_EQ(Shell(Quoted(TARVEL_SFX_MAKE) + " -q " + Quoted(root + "/run.sfx") + " " +
                    Quoted(folder / "in.zip")),
              0);
    ASSERT_EQ(std::filesystem::directory_iterator(root)->path().filename(), "run.sfx");

    // chroot needs root; unshare -r enters a user namespace in which the caller is root.
    std::string chroot = "/usr/sbin/chroot";
    std::string errors = folder / "errors.txt";
    std::string run = "env -i " + chroot + " " + Quoted(root) + " /run.sfx </dev/null 2>" +
                      Quoted(errors) + " >/dev/null";
    int status = 125; // chroot's own failure
    if (std::filesystem::exists(chroot) && geteuid() == 0) status = Shell(run);
    if (status == 125 && Shell("unshare -r true 2>/dev/null") == 0)
        status = Shell("unshare -r " + run);
    if (status == 125)
        GTEST_SKIP() << "neither chroot (as root) nor unshare -r (unprivileged user namespaces) "
                        "is allowed here: "
                     << ReadText(errors);

    EXPECT_EQ(status, 2) << ReadText(errors);
    std::string said = ReadText(errors);
    EXPECT_EQ(said, "tarvel-sfx: no display or terminal to show the dialog on; --unzip-to DIR "
                    "unzips without it, and any unzip tool can open this file\n");
}
