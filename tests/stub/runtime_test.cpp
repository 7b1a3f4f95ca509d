// The static program's own runtime pieces: its heap keeps blocks apart, aligned, reused and
// zeroed where asked, and stops at a block released twice or overwritten; its plain strstr,
// strtol, stat and clock_gettime answer as the system's C library does.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/runtime/heap.h"
#include "platform/posix/runtime/plain_strings.h"
#include "platform/posix/runtime/plain_system.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace heap = tarvel::heap;

namespace {

// The byte that a block's owner writes at index i, cut to 8 bits: block 2 at index 3 gives 74 + 33
// + 1 = 108. Both factors are odd, so the value differs between neighbouring bytes and between any
// two of the test's blocks at the same index.
uint8_t PatternOf(size_t block, size_t i) {
    return static_cast<uint8_t>(block * 37 + i * 11 + 1);
}

} // namespace

// Sizes at the edges of the classes (a class's block holds its size less a 16-byte header), and
// blocks with mappings of their own.
TEST(Heap, BlocksOfEverySizeAreAlignedAndApart) {
    // With the 16-byte header, 16 fills 32 bytes exactly and 17 needs one more; likewise 65520
    // comes to 65536 and 65521 passes it. Size 0 must still give a block of its own.
    const size_t sizes[] = {0,    1,    15,    16,    17,    31,    32,     100,
                            2032, 2048, 32776, 65519, 65520, 65521, 200000, 1 << 20};
    std::vector<uint8_t*> blocks;
    for (size_t n = 0; n < std::size(sizes); ++n) {
        auto* block = static_cast<uint8_t*>(heap::Allocate(sizes[n]));
        ASSERT_NE(block, nullptr) << sizes[n];
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << sizes[n];
        EXPECT_GE(heap::Capacity(block), sizes[n]);
        // The pattern covers the whole capacity, not just the size asked for, so blocks that
        // overlap only in their spare bytes are caught too.
        for (size_t i = 0; i < heap::Capacity(block); ++i)
            block[i] = PatternOf(n, i);
        blocks.push_back(block);
    }
    // Checking starts once every block is filled, so a later block lying over an earlier one has
    // already spoiled its pattern. Releasing inside the loop also shows that a release leaves the
    // blocks still held untouched.
    for (size_t n = 0; n < blocks.size(); ++n) {
        for (size_t i = 0; i < heap::Capacity(blocks[n]); ++i)
            ASSERT_EQ(blocks[n][i], PatternOf(n, i)) << "block of " << sizes[n] << " at " << i;
        heap::Release(blocks[n]);
    }
    heap::Release(nullptr);
}

// A run allocates and releases the decoder's tables block after block: the memory is reused, so
// a long run does not grow.
TEST(Heap, ReleasedBlocksAreReused) {
    for (size_t size : {size_t{24}, size_t{3000}, size_t{40000}}) {
        void* first = heap::Allocate(size);
        heap::Release(first);
        for (int round = 0; round < 1000; ++round) {
            void* again = heap::Allocate(size);
            // Stricter than bounded growth: the block just released must be the very one handed
            // out next, for each of the three sizes.
            ASSERT_EQ(again, first) << size;
            heap::Release(again);
        }
    }
}

TEST(Heap, ZeroedBlocksAreZeroEvenWhenReused) {
    auto* dirty = static_cast<uint8_t*>(heap::Allocate(1000));
    memset(dirty, 0xAB, 1000);
    heap::Release(dirty);
    // 10 times 100 asks for the same 1000 bytes that were just released full of 0xAB, so memory
    // that is reused without clearing would show here.
    auto* zeroed = static_cast<uint8_t*>(heap::AllocateZeroed(10, 100));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(zeroed[i], 0) << i;
    heap::Release(zeroed);
    EXPECT_EQ(heap::AllocateZeroed(SIZE_MAX / 2, 3), nullptr) << "count times size overflows";
    // Adding the 16-byte header to this size wraps around to 7, so an unchecked sum would pass for
    // a tiny request.
    EXPECT_EQ(heap::Allocate(SIZE_MAX - 8), nullptr);
}

TEST(Heap, ResizeKeepsTheContents) {
    // Resizing a null pointer allocates, as realloc does.
    auto* block = static_cast<char*>(heap::Resize(nullptr, 10));
    ASSERT_NE(block, nullptr);
    memcpy(block, "0123456789", 10);
    EXPECT_EQ(heap::Resize(block, 5), block) << "a smaller size keeps the block";
    for (size_t size : {size_t{100}, size_t{70000}, size_t{300000}}) {
        // Growing may move the block, so the pointer is taken anew each time. Only the first ten
        // bytes were ever written, and they have no terminator, hence the explicit length in the
        // comparison.
        block = static_cast<char*>(heap::Resize(block, size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::string(block, 10), "0123456789") << size;
    }
    heap::Release(block);
}

TEST(HeapDeathTest, MisuseEndsTheProgram) {
    // Each death statement runs in a child process, so the damaged heap never reaches the other
    // tests. The empty pattern accepts any error output; what counts is that the child dies.
    EXPECT_DEATH(
        {
            void* block = heap::Allocate(64);
            heap::Release(block);
            heap::Release(block);
        },
        "")
        << "released twice";
    EXPECT_DEATH(
        {
            auto* block = static_cast<uint8_t*>(heap::Allocate(64));
            memset(block - 8, 0, 8); // an overrun of the block in front
            heap::Release(block);
        },
        "")
        << "header overwritten";
    // The write itself goes unnoticed; the next allocation of the same size must find the damage
    // when it comes to the released block.
    EXPECT_DEATH(
        {
            auto* block = static_cast<uint8_t*>(heap::Allocate(64));
            heap::Release(block);
            memset(block - 8, 0x41, 8);
            heap::Allocate(64);
        },
        "")
        << "written to after release";
}

TEST(PlainStrings, FindTextAnswersAsStrstr) {
    const char* cases[][2] = {
        {"hello world", "world"}, {"hello", ""},          {"", ""},          {"", "a"},
        {"aaab", "aab"},          {"abc", "abcd"},        {"abcabd", "abd"}, {"xyz", "q"},
        {"utf-8", "utf-8"},       {"en_US.UTF-8", "UTF"},
    };
    // The pointers are compared, not the texts, so both the position and a null for no match must
    // agree. "aab" in "aaab" needs a fresh start at index 1 after a partial match.
    for (const auto& c : cases)
        EXPECT_EQ(tarvel::plain::FindText(c[0], c[1]), strstr(c[0], c[1]))
            << '"' << c[0] << "\" in \"" << c[1] << '"';
}

TEST(PlainStrings, ParseLongAnswersAsStrtol) {
    const char* texts[] = {"42",
                           " \t\n-17x",
                           "+0",
                           "0x1A",
                           "0X",
                           "0xg",
                           "077",
                           "09",
                           "-",
                           "+",
                           "",
                           "   ",
                           "z",
                           "Zz",
                           "101012",
                           "9223372036854775807",
                           "9223372036854775808",
                           "-9223372036854775808",
                           "-9223372036854775809",
                           "99999999999999999999999tail",
                           "7fffffffffffffff",
                           "-8000000000000000"};
    // Bases 37, 1 and -1 are invalid. Base 0 takes the base from the prefix: "0x1A" is 26, while
    // "09" is octal and stops before the 9.
    for (int base : {10, 0, 16, 8, 2, 36, 1, 37, -1}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string("\"") + text + "\" in base " + std::to_string(base));
            char* expectedEnd = nullptr;
            char* end = nullptr;
            errno = 0;
            long expected = strtol(text, &expectedEnd, base);
            // Saved before the second call, because errno is cleared again so that each parser's
            // own error is seen.
            int expectedErrno = errno;
            errno = 0;
            long value = tarvel::plain::ParseLong(text, &end, base);
            EXPECT_EQ(value, expected);
            EXPECT_EQ(errno, expectedErrno);
            bool validBase = base == 0 || (base >= 2 && base <= 36);
            if (validBase) { // with another base the C library leaves *end as it was
                EXPECT_EQ(end - text, expectedEnd - text);
            }
        }
    }
}

TEST(PlainSystem, FileStatusAnswersAsStat) {
    tarvel_test::TempFolder folder;
    tarvel_test::WriteFile(folder / "file", std::string(1234, 'f'));
    // The link's target is relative to the link's own folder. Status must follow the link and
    // report the file's 1234 bytes, not the link itself.
    ASSERT_EQ(symlink("file", (folder / "link").c_str()), 0);
    for (const std::string& path : {folder / "file", folder / "link", folder.path().string(),
                                    std::string("/proc/self/exe")}) {
        struct stat expected = {}, status = {};
        ASSERT_EQ(stat(path.c_str(), &expected), 0) << path;
        ASSERT_EQ(tarvel::plain::FileStatus(path.c_str(), &status), 0) << path;
        EXPECT_EQ(status.st_dev, expected.st_dev) << path;
        EXPECT_EQ(status.st_ino, expected.st_ino) << path;
        EXPECT_EQ(status.st_mode, expected.st_mode) << path;
        EXPECT_EQ(status.st_size, expected.st_size) << path;
        EXPECT_EQ(status.st_mtim.tv_sec, expected.st_mtim.tv_sec) << path;
        EXPECT_EQ(status.st_mtim.tv_nsec, expected.st_mtim.tv_nsec) << path;
    }
    struct stat status;
    errno = 0;
    EXPECT_EQ(tarvel::plain::FileStatus((folder / "missing").c_str(), &status), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(PlainSystem, ClockTimeAnswersAsClockGettime) {
    // Two readings of a clock cannot be expected to match, so the tested one is bracketed by two
    // from the C library; the monotonic clock never runs backwards, which makes the order certain.
    struct timespec before, now, after;
    ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &before), 0);
    ASSERT_EQ(tarvel::plain::ClockTime(CLOCK_MONOTONIC, &now), 0);
    ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &after), 0);
    auto nanoseconds = [](const timespec& t) { return t.tv_sec * 1000000000ll + t.tv_nsec; };
    EXPECT_LE(nanoseconds(before), nanoseconds(now));
    EXPECT_LE(nanoseconds(now), nanoseconds(after));
    errno = 0;
    EXPECT_EQ(tarvel::plain::ClockTime(static_cast<clockid_t>(-99), &now), -1);
    EXPECT_EQ(errno, EINVAL);
}
