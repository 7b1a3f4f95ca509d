// A signed Windows self-extracting file under Wine, as a distributor makes it and a user runs it:
// signed with osslsigncode, it starts, proves itself intact and unzips; a changed byte in front
// of the archive is still header corrupt, a signature cut short is a changed archive. The
// builder's PE CheckSum is the one Windows computes.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "windows/signing.h"
#include "windows/wine_support.h"

using namespace tarvel_test;
namespace fs = std::filesystem;

namespace {

constexpr char kHeaderCorrupt[] =
    "Tarvel Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
constexpr char kChanged[] = "ZIP is damaged or has been changed since it was created";

class Signed : public UnderWine {
  protected:
    void SetUp() override {
        UnderWine::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string missing = SigningToolsMissing();
        if (!missing.empty()) {
            TARVEL_WINDOWS_CANNOT_RUN(missing);
        }
        PutFile(folder / "tree/readme.txt", "Read me first.\r\n");
        PutFile(folder / "tree/docs/notes.txt", std::string(30000, 'n'));
        ASSERT_EQ(Shell("cd " + Quoted(folder / "tree") + " && zip -q -r ../input.zip ."), 0);
        ASSERT_EQ(
            Shell("unzip -q " + Quoted(folder / "input.zip") + " -d " + Quoted(folder / "unzip")),
            0);
        unsigned_ = Build("setup.exe", {"--folder", WindowsPath(out)}, {folder / "input.zip"});
        ASSERT_TRUE(SignFile(folder, unsigned_, signed_));
    }

    // Windows' own view of a file's CheckSum: "FIELD COMPUTED".
    std::string CheckSums(const std::string& file) {
        std::string answer = folder / "checksum.txt";
        Program program = Session().Windows(TARVEL_CHECK_SUM_EXE);
        program.command.push_back(WindowsPath(file));
        program.command.push_back(WindowsPath(answer));
        ProgramRun run = RunProgram(program.command, folder, program.environment);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ReadText(answer);
    }

    std::string unsigned_;
    std::string signed_ = folder / "signed.exe";
    std::string out = folder / "out";
};

} // namespace

TEST_F(Signed, StartsAndUnzips) {
    ScriptRun run = Run(signed_, "wait dialog\nclick 1\nwait box 2 files unzipped successfully\n"
                                 "answer OK\nclick 2\n");
    ExpectStepsFitted(run);
    EXPECT_EQ(run.exitCode, 0) << run.Joined();
    EXPECT_TRUE(SameTree(out, folder / "unzip"));
}

TEST_F(Signed, ChangesAreStillFoundAtStartUp) {
    std::vector<uint8_t> bytes = ReadBytes(signed_);
    size_t checkSum = (bytes[0x3C] | bytes[0x3D] << 8) + 24 + 64;
    struct Case {
        const char* label;
        std::vector<uint8_t> file;
        const char* says;
    } cases[] = {
        {"the byte behind the CheckSum", bytes, kHeaderCorrupt},
        {"the signature cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), kChanged},
    };
    cases[0].file[checkSum + 4] ^= 0x10;
    for (const Case& c : cases) {
        WriteFile(folder / "changed.exe", c.file);
        ScriptRun run = Run(folder / "changed.exe", "wait box\nanswer OK\n");
        ExpectStepsFitted(run, c.label);
        EXPECT_EQ(QuotedField(LineStarting(run.transcript, "box "), "text"), c.says) << c.label;
        EXPECT_EQ(LineStarting(run.transcript, "dialog "), "") << c.label;
        EXPECT_EQ(run.exitCode, 2) << c.label;
        EXPECT_FALSE(fs::exists(out)) << c.label;
    }
}

// Windows computes the CheckSum over the whole file; the builder's is right, and so is the
// signer's, which it writes over the signed file.
TEST_F(Signed, PeCheckSumIsWhatWindowsComputes) {
    for (const std::string& file : {unsigned_, signed_}) {
        std::string sums = CheckSums(file);
        ASSERT_EQ(sums.size(), 17u) << file << ": " << sums;
        EXPECT_NE(sums.substr(0, 8), "00000000") << file;
        EXPECT_EQ(sums.substr(0, 8), sums.substr(9)) << file;
    }
}
