// The Windows program under Wine writes only complete files, each under its own name inside the
// Unzip To folder: a failed entry, a killed program or Ctrl+C on the command line leaves the older
// file as it was and no temporary file, and a link or junction planted below the folder is never
// written through.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "archive/little_endian.h"
#include "archive/zip_records.h"
#include "support/zip_writer.h"
#include "windows/wine_support.h"

using namespace tarvel_test;
namespace fs = std::filesystem;

namespace {

class WindowsFiles : public UnderWine {
  protected:
    // A file that unzips the files (name, contents) into out without asking.
    std::string BuildWith(const std::vector<std::pair<std::string, std::string>>& files) {
        fs::remove_all(tree);
        for (const auto& [name, contents] : files)
            PutFile(tree + "/" + name, contents);
        fs::remove(zip);
        EXPECT_EQ(Shell("cd " + Quoted(tree) + " && zip -q -X -r " + Quoted(zip) + " ."), 0);
        return Build("setup.exe", {"--folder", WindowsPath(out)}, {zip});
    }

    // Unzips with Overwrite checked; the texts of the boxes shown.
    std::vector<std::string> Unzip(const std::string& program) {
        ScriptRun run = Run(program, "wait dialog\nclick 1\n");
        ExpectStepsFitted(run);
        return LinesStarting(run.transcript, "box ");
    }

    std::string tree = folder / "tree";
    std::string zip = folder / "input.zip";
    std::string out = folder / "out";
};

// The local header of the archive's first entry, found through the central directory.
size_t FirstLocalHeader(const std::string& file) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    size_t end = file.size() - zip::kEndRecordSize;
    size_t central = sfx::Load32(bytes + end + zip::kEndCentralOffset);
    return sfx::Load32(bytes + central + zip::kCentralLocalOffset);
}

} // namespace

// Over an older file, an entry that fails (a method the program cannot decode) or a run that is
// aborted (ExitStatus and the scenarios) leaves it as it was, and nothing else in the folder.
TEST_F(WindowsFiles, AFailedEntryLeavesTheOlderFileAndNoTemporaryFile) {
    std::string program = BuildWith({{"notes.txt", "the new notes"}});
    std::string bytes = ReadText(program);
    bytes[FirstLocalHeader(bytes) + zip::kLocalMethod] = 12; // bzip2
    PutFile(program, bytes);
    PutFile(out + "/notes.txt", "older");
    std::vector<std::string> boxes = Unzip(program);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Unsupported compression method"), std::string::npos) << boxes[0];
    EXPECT_EQ(ReadText(out + "/notes.txt"), "older");
    EXPECT_EQ(Listing(out), std::vector<std::string>{"notes.txt"});
}

// A program killed outright while it writes a file, where no code of its own runs, leaves the
// older file and no temporary file: the temporary is marked to go with its last handle until it
// is complete.
TEST_F(WindowsFiles, AKilledProgramLeavesTheOlderFileAndNoTemporaryFile) {
    PutFile(tree + "/big.bin", std::string(size_t{256} << 20, 'k')); // long enough to be caught
    std::string program = Build("setup.exe", {"--folder", WindowsPath(out)}, {tree});
    PutFile(out + "/big.bin", "older");
    PutFile(folder / "steps", "wait dialog\nclick 1\n");
    // Killed as soon as the temporary file shows; exit status 3 where it never did.
    PutFile(folder / "kill.sh",
            "cd " + Quoted(folder.path().string()) +
                " || exit 2\n"
                "TARVEL_SFX_UI=script TARVEL_SFX_SCRIPT=steps TARVEL_SFX_TRANSCRIPT=transcript "
                "wine setup.exe & pid=$!\n"
                "seen=\n"
                "for i in $(seq 3000); do\n"
                "  if ls out/.tarvel-*.tmp >/dev/null 2>&1; then seen=1; break; fi\n"
                "  sleep 0.01\n"
                "done\n"
                "kill -9 $pid\n"
                "wait $pid\n"
                "[ -n \"$seen\" ] || exit 3\n");
    ASSERT_EQ(Session().Run("sh " + Quoted(folder / "kill.sh")), 0)
        << "no temporary file showed while the program wrote";
    // Wine's server closes the killed program's handles a moment later.
    for (int wait = 0; wait < 100 && Listing(out).size() > 1; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Listing(out), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(ReadText(out + "/big.bin"), "older");
}

// The host's symbolic links are what Wine shows as reparse points (Wine 8 makes no junction).
TEST_F(WindowsFiles, ALinkBelowTheFolderIsNeverWrittenThrough) {
    std::string outside = folder / "outside";
    struct Case {
        const char* label;
        const char* entry; // the archive's one file
        const char* link;  // planted in out, to outside
        const char* says;  // the box, or null when the run completes
    } cases[] = {
        {"a link where a folder goes", "sub/file.txt", "sub", "Could not create "},
        {"a link where a file goes", "file.txt", "file.txt", nullptr},
    };
    for (const Case& c : cases) {
        fs::remove_all(out);
        fs::remove_all(outside);
        PutFile(outside + "/file.txt", "outside");
        fs::create_directories(out);
        bool folderLink = std::string(c.entry).find('/') != std::string::npos;
        fs::create_symlink(folderLink ? outside : outside + "/file.txt", out + "/" + c.link);
        std::vector<std::string> boxes = Unzip(BuildWith({{c.entry, "from the archive"}}));
        ASSERT_FALSE(boxes.empty()) << c.label;
        if (c.says != nullptr) {
            EXPECT_NE(boxes[0].find(c.says), std::string::npos) << c.label << ": " << boxes[0];
            EXPECT_NE(boxes[0].find("aborting unzip operation"), std::string::npos) << boxes[0];
        } else {
            // Replaced by the file, as Windows replaces a name that a link holds.
            EXPECT_EQ(ReadText(out + "/" + c.entry), "from the archive") << c.label;
        }
        EXPECT_EQ(Listing(outside), std::vector<std::string>{"file.txt"}) << c.label;
        EXPECT_EQ(ReadText(outside + "/file.txt"), "outside") << c.label;
    }
}

// A junction is made by Windows alone (Wine 8 cannot make one, and the test says so). Where a
// folder goes, it is refused as a folder that cannot be made; nothing reaches the folder it
// points to.
TEST_F(WindowsFiles, AJunctionBelowTheFolderIsNeverEntered) {
    std::string outside = folder / "outside";
    fs::create_directories(outside);
    fs::create_directories(out);
    if (Session().Run("wine cmd /c mklink /j " + Quoted(WindowsPath(out + "/sub")) + " " +
                      Quoted(WindowsPath(outside))) != 0 ||
        !fs::exists(out + "/sub"))
        GTEST_SKIP() << "this Wine makes no junction (mklink /j)";
    std::vector<std::string> boxes = Unzip(BuildWith({{"sub/file.txt", "from the archive"}}));
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("Could not create "), std::string::npos) << boxes[0];
    EXPECT_TRUE(Listing(outside).empty());
}

// Windows does not tell names apart by case: an entry that meets the file an earlier entry of the
// same run wrote is asked about as any existing file is (or replaces it, with Overwrite checked),
// and the count says how many files were written.
TEST_F(WindowsFiles, ALaterEntryOfTheSameNameInAnotherCaseIsAskedAbout) {
    // The builder refuses such a pair for Windows: the name is changed in the file it built.
    ZipWriter writer;
    writer.Add({.name = "Docs/README.txt", .data = "first"});
    writer.Add({.name = "docs/ReadMe.tx_", .data = "second"});
    WriteFile(folder / "case.zip", writer.Finish());
    std::string program = Build("setup.exe", {"--folder", WindowsPath(out)}, {folder / "case.zip"});
    std::string bytes = ReadText(program);
    for (size_t at = 0; (at = bytes.find("ReadMe.tx_", at)) != std::string::npos;)
        bytes.replace(at, 10, "ReadMe.txt");
    PutFile(program, bytes);
    struct Case {
        const char* steps;
        const char* holds;
        const char* count;
    } cases[] = {
        {"click 102\nclick 1\nwait box ReadMe.txt already exists.  Overwrite file?\nanswer No\n",
         "first", "1 files unzipped successfully"},
        {"click 1\n", "second", "2 files unzipped successfully"},
    };
    for (const Case& c : cases) {
        fs::remove_all(out);
        ScriptRun run = Run(program, std::string("wait dialog\n") + c.steps + "wait box " +
                                         c.count + "\nanswer OK\nclick 2\n");
        ExpectStepsFitted(run, c.holds);
        ASSERT_EQ(ListTree(out), (std::vector<std::string>{"Docs/", "Docs/README.txt"})) << c.holds;
        EXPECT_EQ(ReadText(out + "/Docs/README.txt"), c.holds);
    }
}

// The running program's own file is found among the loaded modules by its identity, however the
// target's path spells it: here through a folder that leads to the program's own by a link.
TEST_F(WindowsFiles, TheRunningProgramIsFoundByItsIdentityAndPassedOver) {
    std::string home = folder / "home";
    fs::create_directories(home);
    ZipWriter writer;
    writer.Add({.name = "setup.exe", .data = "not the program"});
    writer.Add({.name = "notes.txt", .data = "notes"});
    WriteFile(folder / "self.zip", writer.Finish());
    fs::create_directory_symlink(home, folder / "by-link");
    std::string program = Build("home/setup.exe", {"--folder", WindowsPath(folder / "by-link")},
                                {folder / "self.zip"});
    std::string before = ReadText(program);
    ScriptRun run = Run(program, "wait dialog\nclick 1\nwait box is in use by the system\n"
                                 "answer OK\nwait box 1 files unzipped successfully\n"
                                 "answer OK\nclick 2\n");
    ExpectStepsFitted(run);
    EXPECT_TRUE(ReadText(program) == before) << "the running program was written over";
    EXPECT_EQ(ReadText(home + "/notes.txt"), "notes");
}

// Ctrl+C in the console the program writes to, a terminal here, during a long run on the command
// line: Wine turns the terminal's interrupt into the console's Ctrl+C event. The program ends with
// 130 and leaves whole files only, none under a temporary name.
TEST_F(WindowsFiles, CtrlCOnTheCommandLineEndsWith130AndLeavesNothingHalfWritten) {
    std::string chunk(1 << 20, '\0');
    for (uint32_t i = 0, x = 7; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    for (int i = 0; i < 48; ++i)
        PutFile(tree + "/part" + std::to_string(100 + i), chunk);
    ASSERT_EQ(Shell("cd " + Quoted(tree) + " && zip -q -0 -r " + Quoted(zip) + " ."), 0);
    std::string program = Build("large.exe", {}, {zip});
    Program wine = Session().Windows(program);
    std::string target = WindowsPath(out);

    int terminal = -1, side = -1;
    ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(side, TIOCSCTTY, 0);
        for (int stream : {0, 1, 2})
            dup2(side, stream);
        for (const auto& [name, value] : wine.environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (chdir(folder.path().c_str()) == 0)
            execl(wine.command[0].c_str(), wine.command[0].c_str(), program.c_str(), "-d",
                  target.c_str(), nullptr);
        _exit(127);
    }
    close(side);
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    char shown[4096];
    bool begun = false;
    // What the program writes is read away as it comes, so that its progress line never waits.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !begun && std::chrono::steady_clock::now() < end;) {
        while (read(terminal, shown, sizeof shown) > 0) {
        }
        begun = fs::exists(out + "/part101");
        if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Held while the key goes in, so that most of the run is still to come however busy the
    // machine is.
    kill(-child, SIGSTOP);
    EXPECT_TRUE(begun) << "the run never began";
    ASSERT_EQ(write(terminal, "\x03", 1), 1);
    kill(-child, SIGCONT);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        while (read(terminal, shown, sizeof shown) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    size_t whole = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        EXPECT_EQ(entry.path().filename().string().rfind("part", 0), 0u) << entry.path();
        EXPECT_TRUE(ReadText(entry.path()) == chunk) << entry.path();
        ++whole;
    }
    EXPECT_LT(whole, 48u) << "the run was not interrupted";
}

// Where Windows said why a folder or file could not be made, the command line's line adds it to
// the box's words, as on Linux. The file systems are mounted in a mount namespace of the test's
// own, where the Wine server that makes the files must run too: a server of its own, for a prefix
// of its own. Wine reports a read-only file system as access denied, as it does a folder that
// refuses writing.
TEST_F(WindowsFiles, WhyAFolderOrFileCouldNotBeMadeIsOnTheLine) {
    if (Shell("unshare -rm true") != 0)
        GTEST_SKIP() << "unshare -rm fails here: no mount namespace for the file systems";
    std::string program = BuildWith({{"readme.txt", "Read me first."}});
    const struct {
        const char* label;
        const char* folder; // the Unzip To folder, in the test's folder
        std::string line;
    } cases[] = {
        {"a folder on a read-only file system", "ro\\sub",
         "Could not create ro\\sub - aborting unzip operation (permission denied)"},
        {"a file on a read-only file system", "ro",
         "Can't create output file: ro\\readme.txt (permission denied)"},
        {"a folder on a file system without room", "full\\sub",
         "Could not create full\\sub - aborting unzip operation (no space left)"},
    };
    std::string script = "mkdir ro full && mount -t tmpfs -o ro none ro && "
                         "mount -t tmpfs -o nr_inodes=1 none full || exit 3\n"
                         "wineboot -i >/dev/null 2>&1 || exit 4\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "wine " + Quoted(program) + " -d " + Quoted(cases[i].folder) + " 2>err" +
                  std::to_string(i) + " >/dev/null; echo $? >status" + std::to_string(i) + "\n";
    script += "wineserver -k\n";
    PutFile(folder / "run.sh", script);
    std::string settings;
    for (const auto& [name, value] : Session().Environment())
        if (name != "WINEPREFIX") settings += name + "=" + Quoted(value) + " ";
    settings += "WINEPREFIX=" + Quoted(folder / "prefix") + " ";
    ASSERT_EQ(
        Shell("cd " + Quoted(folder.path().string()) + " && " + settings + "unshare -rm sh run.sh"),
        0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(ReadText(folder / ("status" + std::to_string(i))), "2\n");
        EXPECT_EQ(ReadText(folder / ("err" + std::to_string(i))),
                  cases[i].line + "\nUnzip Aborted\n");
    }
}
