// Modules, version, environment, WIN.INI, memory and the character sets.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "platform/testing.h"
#include "support/files.h"
#include "support/temp_folder.h"

using namespace win;

namespace {

// Checks the kernel layer against facts taken from the running process and from files made for the
// purpose. Two helpers read the program's path and a mapped library's path straight from /proc, so
// the module tests have an answer that does not come from the code under test. Other tests steer
// the layer through environment variables, which these tests do not put back, so a test that
// depends on one sets it itself before the call.
std::string OwnPath() {
    char path[1024];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no terminator, hence the byte held back above. A failed call returns -1,
    // which gives an empty path here.
    path[length > 0 ? length : 0] = '\0';
    return path;
}

// A shared library this test has mapped (libc), as /proc/self/maps names it.
std::string MappedLibrary() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The address, permission, offset, device and inode columns hold no slash, so the first
        // one on the line begins the path.
        size_t slash = line.find('/');
        if (slash != std::string::npos && line.find("libc.so") != std::string::npos)
            return line.substr(slash);
    }
    return "";
}

} // namespace

TEST(Modules, TheProgramIsModuleOne) {
    char name[300];
    int length = GetModuleFileName(kProgramInstance, name, sizeof name);
    EXPECT_EQ(std::string(name), OwnPath());
    EXPECT_EQ(length, lstrlen(name));
    EXPECT_EQ(GetModuleHandle(name), kProgramInstance);
    EXPECT_EQ(GetModuleHandle(OwnPath().c_str()), kProgramInstance);
}

TEST(Modules, MappedLibrariesAreModulesToo) {
    std::string library = MappedLibrary();
    ASSERT_FALSE(library.empty());
    HMODULE module = GetModuleHandle(library.c_str());
    ASSERT_GT(module, kProgramInstance);
    char name[300];
    GetModuleFileName(module, name, sizeof name);
    EXPECT_EQ(std::string(name), library);
    // Being a file is not enough to be a module: one that exists but is not mapped gets 0, just
    // like one that does not exist.
    tarvel_test::TempFolder folder;
    tarvel_test::WriteFile(folder / "not-loaded", "x");
    EXPECT_EQ(GetModuleHandle((folder / "not-loaded").c_str()), 0);
    EXPECT_EQ(GetModuleHandle((folder / "absent").c_str()), 0);
}

TEST(Modules, ShortBufferIsCutAndTerminated) {
    char name[8];
    // With no zero byte in the array beforehand, strlen stops at 7 only if the call itself wrote
    // the terminator into the last place.
    memset(name, 'x', sizeof name);
    GetModuleFileName(kProgramInstance, name, sizeof name);
    EXPECT_EQ(strlen(name), 7u);
}

TEST(System, VersionIsWindows95) {
    // The low byte is the major version and the next one the minor: 0x5F03 reads as 3 and 95. The
    // mask leaves the high word out of the comparison.
    EXPECT_EQ(GetVersion() & 0xFFFF, 0x5F03u);
}

TEST(System, EnvironmentBlockHoldsTheProcessEnvironment) {
    // The value has an equals sign of its own, so the entry must be kept whole and not cut at the
    // second one.
    setenv("TARVEL_TEST_VALUE", "a=b", 1);
    const char* block = GetDOSEnvironment();
    bool found = false;
    size_t strings = 0;
    // The block is a run of terminated strings closed by an empty one. Stepping by strlen + 1
    // lands on the next string, or on the zero byte that ends the loop.
    for (const char* entry = block; *entry != '\0'; entry += strlen(entry) + 1, ++strings)
        found = found || strcmp(entry, "TARVEL_TEST_VALUE=a=b") == 0;
    EXPECT_TRUE(found);
    EXPECT_GT(strings, 1u);
}

TEST(System, WindowsDirectoryIsHome) {
    setenv("HOME", "/home/someone", 1);
    char buffer[64];
    EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), 13);
    EXPECT_STREQ(buffer, "/home/someone");
    // The path has 13 characters and needs 14 bytes. Unlike a module name, a directory that does
    // not fit is refused with 0 and not cut short.
    char tight[13];
    EXPECT_EQ(GetWindowsDirectory(tight, sizeof tight), 0) << "no room for the terminator";
}

TEST(Profile, ReadsSectionsAndKeysWithoutRegardToCase) {
    tarvel_test::TempFolder folder;
    // The first zip key stands in another section and must be passed over. The wanted line has
    // spaces around its key and value and a carriage return at its end; the 18 expected below is
    // the value's length with all of that trimmed, while the space inside it stays.
    tarvel_test::WriteFile(folder / "win.ini",
                           "; comment\n[windows]\nzip=wrong section\n\n[Extensions]\n"
                           "  ZIP = /opt/arc/arc ^.zip  \r\ntxt=editor\n");
    setenv("TARVEL_SFX_WIN_INI", (folder / "win.ini").c_str(), 1);
    char value[64];
    EXPECT_EQ(GetProfileString("extensions", "zip", "", value, sizeof value), 18);
    EXPECT_STREQ(value, "/opt/arc/arc ^.zip");
    EXPECT_EQ(GetProfileString("extensions", "rar", "none", value, sizeof value), 4);
    EXPECT_STREQ(value, "none");
    char small[5];
    EXPECT_EQ(GetProfileString("extensions", "zip", "", small, sizeof small), 4);
    EXPECT_STREQ(small, "/opt");
    setenv("TARVEL_SFX_WIN_INI", (folder / "absent.ini").c_str(), 1);
    EXPECT_EQ(GetProfileString("extensions", "zip", "", value, sizeof value), 0);
}

TEST(Memory, BlocksAreZeroFilledAndFailuresCanBeInjected) {
    auto* local = static_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, 32776));
    ASSERT_NE(local, nullptr);
    for (unsigned i = 0; i < 32776; ++i)
        ASSERT_EQ(local[i], 0) << i;
    LocalFree(local);
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(global));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[1023], 0);
    GlobalUnlock(global);
    GlobalFree(global);

    // The count starts at this call and runs across LocalAlloc and GlobalAlloc together: the local
    // block is number one, the global block number two. After the failure, allocation works again.
    win::testing::FailAllocation(2);
    void* first = LocalAlloc(LMEM_ZEROINIT, 16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), nullptr) << "the second allocation fails";
    void* third = LocalAlloc(LMEM_ZEROINIT, 16);
    EXPECT_NE(third, nullptr) << "only the chosen one";
    LocalFree(first);
    LocalFree(third);
}

// Both character sets are UTF-8: every byte is kept, a backslash too (an ordinary character of a
// POSIX name).
TEST(CharacterSets, ConversionsKeepEveryByte) {
    char path[] = "/home/user/we\\ird/caf\xc3\xa9.txt";
    const std::string original = path;
    // Source and destination are the same buffer, so the conversion has to work in place.
    OemToAnsi(path, path);
    EXPECT_EQ(path, original);
    AnsiToOem(path, path);
    EXPECT_EQ(path, original);
    char bytes[4] = {'\\', '\0', '/', 'x'};
    char copy[4] = {'-', '-', '-', '-'};
    // The length alone decides how much is copied: the zero byte in second place does not end it,
    // and the fourth byte of the copy stays '-'.
    OemToAnsiBuff(bytes, copy, 3);
    EXPECT_EQ(std::string(copy, 4), std::string("\\\0/-", 4)) << "nothing past the length";
}
