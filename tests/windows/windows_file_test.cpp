// The Windows program as a file: a GUI program for x86-64 that needs no DLL beyond those Windows
// ships, whose DOS part prints the notice, small enough that a Windows self-extracting file's
// covered region keeps the original limit; and the builder's Windows files, which every zip tool
// opens.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/windows_tests.h"

using namespace tarvel_test;

namespace {

constexpr size_t kLargestCoveredRegion = 65534;
constexpr size_t kLargestConfigBlock = 1000;

uint32_t Load32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

// Output of a command, or "" when it fails.
std::string Output(const std::string& command) {
    ShellRun run = Shell("/", command);
    return run.exitCode == 0 ? run.out : "";
}

class WindowsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(TARVEL_SFX_EXE)) {
            TARVEL_WINDOWS_CANNOT_RUN("tarvel-sfx.exe was not built (it needs "
                                      "x86_64-w64-mingw32-g++, and the sanitizer build leaves it "
                                      "out)");
        }
        exe = ReadBytes(TARVEL_SFX_EXE);
    }
    std::vector<uint8_t> exe;
};

} // namespace

TEST_F(WindowsFile, IsAGuiProgramForX8664ThatImportsOnlySystemDlls) {
    std::string headers = Output("x86_64-w64-mingw32-objdump -p " + Quoted(TARVEL_SFX_EXE));
    ASSERT_NE(headers, "") << "objdump cannot read the program";
    EXPECT_NE(headers.find("file format pei-x86-64"), std::string::npos);
    EXPECT_NE(headers.find("(Windows GUI)"), std::string::npos) << headers;
    const std::vector<std::string> systemDlls = {"KERNEL32.dll", "USER32.dll", "ADVAPI32.dll",
                                                 "msvcrt.dll"};
    int imported = 0;
    for (size_t at = headers.find("DLL Name: "); at != std::string::npos;
         at = headers.find("DLL Name: ", at + 1)) {
        std::string name = headers.substr(at + 10, headers.find('\n', at) - at - 10);
        EXPECT_NE(std::find(systemDlls.begin(), systemDlls.end(), name), systemDlls.end())
            << "imports " << name << ", which Windows does not ship";
        ++imported;
    }
    EXPECT_GE(imported, 2);
}

TEST_F(WindowsFile, DosPartPrintsTheNoticeAndPointsToThePeHeader) {
    ASSERT_GE(exe.size(), 0x200u);
    ASSERT_EQ(exe[0], 'M');
    ASSERT_EQ(exe[1], 'Z');
    size_t pe = Load32(exe, 0x3C);
    ASSERT_LT(pe + 4, exe.size());
    EXPECT_EQ(std::string(exe.begin() + pe, exe.begin() + pe + 4), std::string("PE\0\0", 4));

    size_t code = (exe[8] | exe[9] << 8) * 16u; // the header's paragraphs
    ASSERT_EQ(code, 0x40u);
    const std::string notice =
        "This is a Windows self-extracting ZIP file.  You can run it from\r\n"
        "Windows or unzip it with a utility like Tarvel or PKUNZIP.$";
    std::string dosPart(exe.begin() + code, exe.begin() + pe);
    size_t at = dosPart.find(notice);
    ASSERT_NE(at, std::string::npos) << "the notice is not in the DOS program";
    // mov dx, notice; mov ah, 09h; int 21h, with DS = CS, the program's start.
    ASSERT_GE(dosPart.size(), 9u);
    EXPECT_EQ(static_cast<uint8_t>(dosPart[2]), 0xBA);
    EXPECT_EQ(static_cast<uint8_t>(dosPart[3]) | static_cast<uint8_t>(dosPart[4]) << 8, at);
    EXPECT_EQ(dosPart.substr(5, 4), "\xB4\x09\xCD\x21");
}

TEST_F(WindowsFile, CoveredRegionWithTheLargestConfigurationFitsTheOriginalLimit) {
    EXPECT_LE(exe.size() + kLargestConfigBlock, kLargestCoveredRegion)
        << "tarvel-sfx.exe is " << exe.size() << " bytes";
}

TEST_F(WindowsFile, BuilderMakesWindowsFilesThatZipToolsOpen) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "tree/docs");
    WriteFile(folder / "tree/readme.txt", std::vector<uint8_t>(3000, 'r'));
    WriteFile(folder / "tree/docs/notes.txt", std::vector<uint8_t>{'n', '\n'});
    std::string sfx = folder / "setup.exe";
    ASSERT_EQ(Shell(Quoted(TARVEL_SFX_MAKE) + " -q --target windows -d 'C:\\unzipped' " +
                    Quoted(sfx) + " " + Quoted(folder / "tree")),
              0);
    std::vector<uint8_t> made = ReadBytes(sfx);
    ASSERT_GT(made.size(), exe.size());
    EXPECT_TRUE(std::equal(exe.begin(), exe.begin() + 0x400, made.begin()))
        << "the program's headers changed";
    std::string listing = Output(Quoted(TARVEL_SFX_MAKE) + " --list " + Quoted(sfx));
    EXPECT_NE(listing.find("docs/notes.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"C:\\\\unzipped\""), std::string::npos) << listing;
    EXPECT_EQ(Shell(Quoted(TARVEL_SFX_MAKE) + " --test " + Quoted(sfx) + " >/dev/null"), 0);

    struct Tool {
        const char* name;
        std::string command;
    } tools[] = {
        {"unzip", "unzip -tq "},
        {"python zipfile", "python3 -m zipfile -t "},
        {"7z", "7z t -bd "},
        {"bsdtar", "bsdtar -tf "},
    };
    for (const Tool& tool : tools)
        EXPECT_EQ(Shell(tool.command + Quoted(sfx) + " >/dev/null 2>&1"), 0)
            << tool.name << " does not open the Windows file";
}

TEST_F(WindowsFile, BuilderRefusesWindowsProgramsItCannotUse) {
    TempFolder folder;
    WriteFile(folder / "a.txt", std::vector<uint8_t>{'a'});
    struct Case {
        const char* label;
        std::vector<uint8_t> program;
        const char* says;
    };
    std::vector<uint8_t> padded = exe;
    padded.resize(kLargestCoveredRegion + 1, 0);
    // The record moved out of the program's data into bytes behind its sections.
    std::vector<uint8_t> outside = exe;
    const uint8_t marker[] = {0x6B, 0x66, 0x72, 0x01, 0x73, 0x66, 0x78, 0x02};
    auto found = std::search(outside.begin(), outside.end(), std::begin(marker), std::end(marker));
    ASSERT_NE(found, outside.end());
    *found = 0;
    outside.insert(outside.end(), std::begin(marker), std::end(marker));
    outside.resize(outside.size() + 18, 0);
    Case cases[] = {
        {"larger than the original limit", padded, "must fit in 65534 bytes (1 too many)"},
        {"record outside the sections", outside, "outside every section"},
    };
    for (const Case& c : cases) {
        WriteFile(folder / "program.exe", c.program);
        ShellRun run = Shell(folder.path().string(),
                             Quoted(TARVEL_SFX_MAKE) + " -q --program program.exe out.exe a.txt");
        EXPECT_EQ(run.exitCode, 1) << c.label;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.label << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "out.exe")) << c.label;
    }
}
