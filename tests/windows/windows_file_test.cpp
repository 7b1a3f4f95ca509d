// The Windows program as a file: a GUI program for x86-64 that needs no DLL beyond those Windows
// ships, whose DOS part prints the notice, within its size budget; and the builder's Windows
// files, which every zip tool opens, signed too.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/windows_tests.h"
#include "tools/sfxmake/sfx_record.h"
#include "windows/signing.h"

using namespace tarvel_test;

namespace {

constexpr size_t kLargestCoveredRegion = 1 << 20;
constexpr size_t kProgramBudget = 81920;

uint32_t Load32(const std::vector<uint8_t>& bytes, size_t at) {
    // Reads a little-endian value: 80 00 00 00 gives 0x80. The top byte is widened before its
    // shift, since 0x80 or more would otherwise reach the sign bit of an int. The caller must know
    // that four bytes are there.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

// Output of a command, or "" when it fails.
std::string Output(const std::string& command) {
    // Commands run in "/", so the paths given to them have to be absolute.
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
        // "DLL Name: " is 10 characters long, so the name runs from at + 10 to the end of that
        // line. The comparison with the list is case-sensitive.
        std::string name = headers.substr(at + 10, headers.find('\n', at) - at - 10);
        EXPECT_NE(std::find(systemDlls.begin(), systemDlls.end(), name), systemDlls.end())
            << "imports " << name << ", which Windows does not ship";
        ++imported;
    }
    // Without this, output with no import lines in it would pass the loop above unchecked.
    EXPECT_GE(imported, 2);
}

TEST_F(WindowsFile, DosPartPrintsTheNoticeEndsWithErrorlevel1AndPointsToThePeHeader) {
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
        "Windows or unzip it with a utility like Tarvel or PKUNZIP.\r\n$";
    std::string dosPart(exe.begin() + code, exe.begin() + pe);
    size_t at = dosPart.find(notice);
    ASSERT_NE(at, std::string::npos) << "the notice is not in the DOS program";
    // push cs; pop ds; mov dx, notice; mov ah, 09h; int 21h; then mov ax, 4C01h; int 21h: the
    // program ends with errorlevel 1.
    ASSERT_GE(dosPart.size(), 14u);
    EXPECT_EQ(dosPart.substr(0, 3), "\x0E\x1F\xBA");
    EXPECT_EQ(static_cast<uint8_t>(dosPart[3]) | static_cast<uint8_t>(dosPart[4]) << 8, at);
    EXPECT_EQ(dosPart.substr(5, 9), "\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21");
}

TEST_F(WindowsFile, KeepsItsSizeBudget) {
    EXPECT_LE(exe.size(), kProgramBudget) << "tarvel-sfx.exe is " << exe.size() << " bytes";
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
    // The headers are the program's, but for the CheckSum over the whole file.
    size_t checkSum = Load32(exe, 0x3C) + 24 + 64;
    for (size_t at = 0; at < 0x400; ++at)
        if (at - checkSum >= 4) {
            EXPECT_EQ(made[at], exe[at]) << "the headers changed at " << at;
        }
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
        {"larger than a covered region may be", padded, "must fit in 1048576 bytes (1 too many)"},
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

// A distributor signs the file (Authenticode, with osslsigncode): signing writes the PE
// CheckSum and the Certificate Table entry and appends the signature behind the archive. The
// file still tests as the program checks it, every zip tool still opens it, and a change to any
// other byte in front of the archive, or to the signature's place, is still found.
class SignedWindowsFile : public WindowsFile {
  protected:
    void SetUp() override {
        WindowsFile::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string missing = SigningToolsMissing();
        if (!missing.empty()) {
            TARVEL_WINDOWS_CANNOT_RUN(missing);
        }
        PutFile(folder / "tree/readme.txt", "Read me first.\r\n");
        PutFile(folder / "tree/docs/notes.txt", std::string(5000, 'n'));
        ASSERT_EQ(Shell(Quoted(TARVEL_SFX_MAKE) + " -q --target windows -d 'C:\\unzipped' " +
                        Quoted(file) + " " + Quoted(folder / "tree")),
                  0);
        ASSERT_TRUE(SignFile(folder, file, signed_));
        bytes = ReadBytes(signed_);
        pe = Load32(bytes, 0x3C);
        ASSERT_LT(pe + 24 + 152, bytes.size());
        ASSERT_EQ(bytes[pe + 24] | bytes[pe + 25] << 8, 0x20B) << "a PE32+ optional header";
    }

    // --test's report on bytes written as a file; its exit status in code.
    std::string Tested(const std::vector<uint8_t>& file, int* code) {
        WriteFile(folder / "changed.exe", file);
        ShellRun run = Shell(folder.path().string(),
                             Quoted(TARVEL_SFX_MAKE) + " --test " + Quoted(folder / "changed.exe"));
        *code = run.exitCode;
        return run.out;
    }

    TempFolder folder;
    std::string file = folder / "setup.exe";
    std::string signed_ = folder / "signed.exe";
    std::vector<uint8_t> bytes;
    size_t pe = 0;
    // The fields that signing writes in a PE32+ optional header, 24 bytes behind "PE\0\0".
    size_t CheckSum() const { return pe + 24 + 64; }
    size_t CertificateEntry() const { return pe + 24 + 112 + 4 * 8; }
};

TEST_F(SignedWindowsFile, VerifiesTestsAndOpensInZipTools) {
    ShellRun verified = VerifySignature(folder, signed_);
    EXPECT_NE(verified.out.find("Signature verification: ok"), std::string::npos) << verified.out;
    int code = -1;
    std::string report = Tested(bytes, &code);
    EXPECT_EQ(code, 0) << report;
    EXPECT_NE(report.find("ok      signature: "), std::string::npos) << report;
    EXPECT_NE(Output(Quoted(TARVEL_SFX_MAKE) + " --list " + Quoted(signed_)).find("signature: "),
              std::string::npos);
    for (const char* tool : {"unzip -tq ", "python3 -m zipfile -t ", "7z t -bd ", "bsdtar -tf "})
        EXPECT_EQ(Shell(tool + Quoted(signed_) + " >/dev/null 2>&1"), 0) << tool;
}

TEST_F(SignedWindowsFile, AnyOtherChangeIsStillFound) {
    size_t zipStart = 0;
    {
        std::string listing = Output(Quoted(TARVEL_SFX_MAKE) + " --list " + Quoted(signed_));
        const std::string covered = "program and settings: ";
        size_t at = listing.find(covered);
        ASSERT_NE(at, std::string::npos) << listing;
        zipStart = std::stoul(listing.substr(at + covered.size()));
    }
    struct Case {
        const char* label;
        size_t at;         // the byte changed; SIZE_MAX: the file changed at its end instead
        int change;        // for SIZE_MAX: bytes appended (>0) or cut (<0)
        const char* finds; // in --test's report
    } cases[] = {
        {"a byte of the DOS part", 0x45, 0, "program and configuration block: CRC-32"},
        {"the byte in front of the CheckSum", CheckSum() - 1, 0, "CRC-32"},
        {"the byte behind the CheckSum", CheckSum() + 4, 0, "CRC-32"},
        {"the byte in front of the Certificate Table entry", CertificateEntry() - 1, 0, "CRC-32"},
        {"the byte behind it", CertificateEntry() + 8, 0, "CRC-32"},
        {"the last byte in front of the archive", zipStart - 1, 0, "CRC-32"},
        {"the signature cut short", SIZE_MAX, -1, "FAILED  signature"},
        {"a byte behind the signature", SIZE_MAX, 1, "FAILED  signature"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> changed = bytes;
        if (c.at != SIZE_MAX)
            changed[c.at] ^= 0x10;
        else if (c.change > 0)
            changed.push_back(0);
        else
            changed.pop_back();
        int code = -1;
        std::string report = Tested(changed, &code);
        EXPECT_EQ(code, 1) << c.label << "\n" << report;
        EXPECT_NE(report.find(c.finds), std::string::npos) << c.label << "\n" << report;
    }
}

// What the self-check leaves out is exactly the two fields: the builder's CRC-32 of the covered
// region (the same computation as the program's) changes with every other byte of the headers.
TEST_F(SignedWindowsFile, TheSelfCheckLeavesOutOnlyTheFieldsSigningWrites) {
    const size_t headers = 0x400;
    uint32_t intact = sfxmake::CoveredRegionCrc(bytes.data(), headers, headers);
    for (size_t at = 0; at < headers; ++at) {
        std::vector<uint8_t> changed(bytes.begin(), bytes.begin() + headers);
        changed[at] ^= 0xA5;
        bool leftOut = (at >= CheckSum() && at < CheckSum() + 4) ||
                       (at >= CertificateEntry() && at < CertificateEntry() + 8);
        EXPECT_EQ(sfxmake::CoveredRegionCrc(changed.data(), headers, headers) == intact, leftOut)
            << "byte " << at;
    }
}

// What Explorer shows of the file: the program's icon at 16, 32 and 48 pixels, its version
// resource, and the manifests (the process's own, and the common controls' for the 3D look).
TEST_F(WindowsFile, ExplorerSeesItsIconVersionAndManifests) {
    if (Shell("command -v wrestool >/dev/null && command -v icotool >/dev/null") != 0) {
        TARVEL_WINDOWS_CANNOT_RUN("wrestool or icotool is not installed (tools/install-deps "
                                  "installs icoutils)");
    }
    const std::string exe = Quoted(TARVEL_SFX_EXE);
    std::string listed = Output("wrestool -l " + exe);
    for (const char* resource : {"--type=14 --name=1 ", "--type=16 --name=1 ",
                                 "--type=24 --name=1 ", "--type=24 --name=2 "})
        EXPECT_NE(listed.find(resource), std::string::npos) << resource << "\n" << listed;

    std::string icons = Output("wrestool -x -t 14 " + exe + " | icotool -l -");
    for (const char* size :
         {"--width=16 --height=16", "--width=32 --height=32", "--width=48 --height=48"})
        EXPECT_NE(icons.find(size), std::string::npos) << size << "\n" << icons;

    // The version resource's texts are UTF-16, each key and value ended by zeros and aligned,
    // read here as ASCII with "|" for what stands between; its fixed part carries the numbers.
    std::string raw = Output("wrestool -x --raw -t 16 -n 1 " + exe);
    std::string texts;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        bool text = raw[i + 1] == 0 && raw[i] >= ' ' && raw[i] <= '~';
        if (text || texts.empty() || texts.back() != '|') texts += text ? raw[i] : '|';
    }
    for (const std::string& value :
         {std::string("ProductName|Tarvel Self-Extractor"), std::string("FileDescription|"),
          std::string("OriginalFilename|tarvel-sfx.exe"),
          "ProductVersion|" + std::string(TARVEL_VERSION),
          "FileVersion|" + std::string(TARVEL_VERSION)})
        EXPECT_NE(texts.find(value), std::string::npos) << value << "\n" << texts;
    std::vector<uint8_t> version(raw.begin(), raw.end());
    const uint8_t fixed[] = {0xBD, 0x04, 0xEF, 0xFE};
    auto at = std::search(version.begin(), version.end(), std::begin(fixed), std::end(fixed));
    ASSERT_NE(at, version.end()) << "no fixed version part";
    size_t field = static_cast<size_t>(at - version.begin()) + 8;
    int major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(TARVEL_VERSION, "%d.%d.%d", &major, &minor, &patch), 3);
    EXPECT_EQ(Load32(version, field), static_cast<uint32_t>(major << 16 | minor));
    EXPECT_EQ(Load32(version, field + 4), static_cast<uint32_t>(patch << 16));

    std::string process = Output("wrestool -x --raw -t 24 -n 1 " + exe);
    for (const char* wanted :
         {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
          "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
          ">true</dpiAware>", ">true</longPathAware>", "level=\"asInvoker\""})
        EXPECT_NE(process.find(wanted), std::string::npos) << wanted << "\n" << process;
    EXPECT_EQ(process.find("Common-Controls"), std::string::npos)
        << "the common controls come only with the 3D look";
    EXPECT_NE(
        Output("wrestool -x --raw -t 24 -n 2 " + exe).find("Microsoft.Windows.Common-Controls"),
        std::string::npos);
}
