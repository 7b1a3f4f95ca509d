// The string operations: bounded by their destination, formats as wsprintf gives them.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/kernel.h"

using namespace win;

// Checks the string routines by exact results on small buffers. Calls without a count take the
// array itself, and its size, terminator included, is the bound; lstrcatn and wsprintfn are told
// theirs. Buffers are first filled with 'x' where a missing terminator could go unseen.
TEST(Strings, CopyAndCatStopAtTheBound) {
    char small[8];
    memset(small, 'x', sizeof small);
    lstrcpy(small, "0123456789");
    EXPECT_STREQ(small, "0123456");
    char joined[10] = "abc";
    lstrcat(joined, "defghijkl");
    EXPECT_STREQ(joined, "abcdefghi");
    char guarded[6] = "ab";
    // The bound of 4 covers the text already there and the terminator, so "ab" leaves room for 'c'
    // alone.
    lstrcatn(guarded, "cdef", 4); // the bound is smaller than the array
    EXPECT_STREQ(guarded, "abc");
}

TEST(Strings, CompareIgnoresCase) {
    EXPECT_EQ(lstrcmpi("Tarvel", "tARVEL"), 0);
    EXPECT_NE(lstrcmpi("Tarvel", "Tarvel.exe"), 0);
    // By plain byte value 'B' (0x42) would come before 'a' (0x61); folding the case first reverses
    // that.
    EXPECT_LT(lstrcmpi("a", "B"), 0);
    EXPECT_EQ(lstrlen(""), 0);
    EXPECT_EQ(lstrlen("four"), 4);
}

TEST(Strings, FormatsTheProgramsConversions) {
    struct Case {
        const char* format;
        const char* expected;
    };
    char out[120];
    wsprintf(out, "File %s: Bad CRC %08lx (should be %08lx).", "a.txt", uint32_t{0xBEEF},
             uint32_t{0xCBF43926});
    EXPECT_STREQ(out, "File a.txt: Bad CRC 0000beef (should be cbf43926).");
    wsprintf(out, "%d files unzipped successfully", 0);
    EXPECT_STREQ(out, "0 files unzipped successfully");
    wsprintf(out, "%d|%d|%u|%%|%5d|%-3d|", -42, 65535, uint32_t{4000000000u}, 7, 1);
    EXPECT_STREQ(out, "-42|65535|4000000000|%|    7|1  |");
    wsprintf(out, "%s - %s", "Tarvel Self-Extractor", "setup.exe");
    EXPECT_STREQ(out, "Tarvel Self-Extractor - setup.exe");
}

TEST(Strings, FormatNeverWritesPastTheBuffer) {
    char out[16];
    memset(out, 'x', sizeof out);
    // The result is the length written, not the length wanted: 16 bytes hold 15 characters and the
    // terminator.
    int length = wsprintf(out, "Unzipping %s and %08lx", "a-rather-long-name.txt", uint32_t{1});
    EXPECT_EQ(length, 15);
    EXPECT_STREQ(out, "Unzipping a-rat");
    char tiny[1] = {'x'};
    wsprintfn(tiny, 1, "%s", "abc");
    EXPECT_EQ(tiny[0], '\0');
}
