// The Windows program under Wine reaches every path Windows can hold: its own file and its folder
// in any script, a TEMP outside the ANSI code page, a folder typed with such characters, and
// targets longer than MAX_PATH.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/wine_support.h"

using namespace tarvel_test;
namespace fs = std::filesystem;

namespace {

class WindowsPaths : public UnderWine {
  protected:
    void SetUp() override {
        UnderWine::SetUp();
        if (IsSkipped()) return;
        PutFile(folder / "tree/readme.txt", "Read me first.\r\n");
        ASSERT_EQ(Shell("cd " + Quoted(folder / "tree") + " && zip -q -X -r " + Quoted(zip) + " ."),
                  0);
    }

    std::string zip = folder / "input.zip";
};

constexpr char kUnzipOne[] = "wait dialog\n"
                             "click 1\n"
                             "wait box 1 files unzipped successfully\n"
                             "answer OK\n"
                             "click 2\n";

} // namespace

// A downloaded file lies in the user's folder, whose name is the user's language's.
TEST_F(WindowsPaths, TheProgramRunsFromAFolderOutsideTheAnsiCodePage) {
    std::string out = folder / "out";
    std::string built = Build("setup.exe", {"--folder", WindowsPath(out)}, {zip});
    std::string downloads = folder / "Загрузки";
    fs::create_directories(downloads);
    fs::copy_file(built, downloads + "/Łódź.exe");
    ScriptRun run = Run(downloads + "/Łódź.exe", kUnzipOne);
    ExpectStepsFitted(run);
    EXPECT_EQ(LineStarting(run.transcript, "dialog "),
              "dialog caption=\"Tarvel Self-Extractor - Łódź.exe\"");
    EXPECT_EQ(run.exitCode, 0) << run.Joined();
    EXPECT_EQ(ReadText(out + "/readme.txt"), "Read me first.\r\n");
}

// TEMP as Wine sets it in every program it starts: from the user's environment in the registry.
// The value before is put back at the end.
class UserTemp {
  public:
    explicit UserTemp(const std::string& value) {
        std::string line;
        for (const auto& [name, setting] : Session().Environment())
            line.append(name).append("=").append(Quoted(setting)).append(" ");
        std::string out = Shell("/", line + "wine reg query 'HKCU\\Environment' /v TEMP").out;
        size_t type = out.find("REG_SZ");
        if (type != std::string::npos) {
            size_t start = out.find_first_not_of(' ', type + 6);
            before_ = out.substr(start, out.find_first_of("\r\n", start) - start);
        }
        Set(value);
    }
    ~UserTemp() {
        if (!before_.empty()) Set(before_);
    }

  private:
    static void Set(const std::string& value) {
        EXPECT_EQ(
            Session().Run("wine reg add 'HKCU\\Environment' /v TEMP /d " + Quoted(value) + " /f"),
            0);
    }
    std::string before_;
};

// Windows' own form of a path as the transcript writes it.
std::string Escaped(const std::string& path) {
    std::string escaped;
    for (char c : WindowsPath(path))
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

// The proposed folder is TEMP as it stands (never a best-fit spelling of another folder), and a
// folder typed into the field is the one unzipped into.
TEST_F(WindowsPaths, FoldersOutsideTheAnsiCodePageAreTheOnesUnzippedInto) {
    std::string program = Build("setup.exe", {}, {zip});
    std::string temp = folder / "Łukasz/Temp";
    fs::create_directories(temp);
    {
        UserTemp setting(WindowsPath(temp));
        ScriptRun proposed = Run(program, kUnzipOne);
        ExpectStepsFitted(proposed);
        EXPECT_EQ(Control(proposed.transcript, 106),
                  "control 106 EDIT text=\"" + Escaped(temp) + "\" visible=1 enabled=1");
        EXPECT_EQ(ReadText(temp + "/readme.txt"), "Read me first.\r\n") << proposed.Joined();
    }
    // Typed over the proposed folder, which the field holds selected.
    std::string typed = folder / "Ελληνικά/日本語";
    ScriptRun run = Run(program, "wait dialog\nkey \"" + Escaped(typed) + "\"\n" + kUnzipOne);
    ExpectStepsFitted(run);
    EXPECT_EQ(ReadText(typed + "/readme.txt"), "Read me first.\r\n") << run.Joined();
}

// Past MAX_PATH: a folder and a name that are long together, and a name long by itself.
TEST_F(WindowsPaths, TargetsLongerThanMaxPathAreWritten) {
    std::string out = folder / ("out/" + std::string(80, 'f') + "/" + std::string(80, 'g'));
    std::string name = "d/" + std::string(200, 'n') + ".txt";
    PutFile(folder / ("tree/" + name), "far down");
    fs::remove(zip);
    ASSERT_EQ(Shell("cd " + Quoted(folder / "tree") + " && zip -q -X -r " + Quoted(zip) + " ."), 0);
    ASSERT_GT(WindowsPath(out + "/" + name).size(), 300u);
    std::string program = Build("setup.exe", {"--folder", WindowsPath(out)}, {zip});
    ScriptRun run = Run(program, "wait dialog\n"
                                 "click 1\n"
                                 "wait box 2 files unzipped successfully\n"
                                 "answer OK\n"
                                 "click 2\n");
    ExpectStepsFitted(run);
    EXPECT_EQ(run.exitCode, 0) << run.Joined();
    EXPECT_EQ(ReadText(out + "/" + name), "far down");
    EXPECT_EQ(ReadText(out + "/readme.txt"), "Read me first.\r\n");
}
