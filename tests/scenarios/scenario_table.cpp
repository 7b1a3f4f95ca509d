/*
 * Runs the built self-extractor from end to end, one table row at a time, and compares what it
 * shows, returns and writes with what the row expects. A Stage makes a small file tree and zips
 * it; the row may change that archive, the builder turns it into a self-extracting file, and the
 * row may then damage the file. The target plays it either through a script of dialog steps or
 * with command-line arguments. The resulting transcript is searched for the row's lines in order,
 * and a last check looks at the folders, mostly against what the system's own unzip makes of the
 * same archive.
 */
#include "scenarios/scenario_table.h"

#include <filesystem>
#include <sstream>
#include <sys/time.h>

#include "e2e/e2e_support.h"
#include "support/files.h"
#include "support/process.h"
#include "support/windows_tests.h"

namespace tarvel_test {

namespace fs = std::filesystem;

namespace {

const char* For(const Target& target, const PerTarget& text) {
    return target.IsWindows() ? text.onWindows : text.onLinux;
}

// text with the transcript's escapes, as a transcript line writes it.
std::string Escaped(const std::string& text) {
    // Backslashes and double quotes each get a backslash in front; other characters pass
    // unchanged. The path C:\t becomes C:\\t.
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// text with {out} and {file} filled in, for the program (raw) or for a transcript line.
std::string Filled(const Stage& stage, std::string text, bool forTranscript) {
    // Both paths are put the way the program under test names them, which for a Windows program
    // differs from the path the test itself uses.
    const std::pair<const char*, std::string> fields[] = {
        {"{out}", stage.target.ProgramPath(stage.out)},
        {"{file}", stage.target.ProgramPath(stage.file)},
    };
    for (const auto& [name, value] : fields) {
        // Words and steps handed to the program need the plain path, while a scripted run's
        // transcript shows it escaped. The wrong choice would go unnoticed on Linux and fail on
        // Windows, where paths hold backslashes.
        std::string shown = forTranscript ? Escaped(value) : value;
        // The search goes on behind the inserted value, so a value that itself holds the
        // placeholder cannot be filled again without end. A value of 6 characters put in at 9
        // moves the next search to 15.
        for (size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + shown.size()))
            text.replace(at, std::string(name).size(), shown);
    }
    return text;
}

// A line ending in "*" stands for every line that begins with the rest.
bool Matches(const std::string& line, const std::string& wanted) {
    // "exec *" compares the 5 characters "exec ". A line shorter than the prefix does not match,
    // and "*" alone would match any line.
    if (!wanted.empty() && wanted.back() == '*')
        return line.compare(0, wanted.size() - 1, wanted, 0, wanted.size() - 1) == 0;
    return line == wanted;
}

// Other lines may stand between the wanted ones, but the order counts and one transcript line
// cannot serve two wanted lines. With the transcript A, B, C, D, wanting B then D succeeds: B at
// index 1 moves the start to 2, and D is found at 3. Wanting D then B fails, since after D the
// search starts at 4.
void ExpectInOrder(const ScriptRun& run, const std::vector<std::string>& wanted) {
    size_t next = 0;
    for (const std::string& line : wanted) {
        size_t at = next;
        while (at < run.transcript.size() && !Matches(run.transcript[at], line))
            ++at;
        if (at == run.transcript.size()) {
            ADD_FAILURE() << "the transcript lacks, from line " << next + 1 << " on:\n  " << line
                          << "\n"
                          << run.Joined();
            // Stops at the first missing line: the search has no sound starting point for those
            // after it, and they would only add noise.
            return;
        }
        next = at + 1;
    }
}

// Takes off line ends of either system, since pwd writes LF and cmd writes CR LF. Blanks at the
// end stay.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The time of the fixture tree's files: an odd second, which only an extended timestamp holds.
constexpr time_t kTreeTime = 1600000001;

// --- What rows do before and after the run -----------------------------------------------------

void ExpectUnzipsWrite(Stage& stage, const ScriptRun& run) {
    EXPECT_TRUE(SameTree(stage.out, stage.Unzipped())) << run.Joined();
    // Each file and folder carries its archived time to the second, from the extended timestamp
    // that Info-ZIP writes, as unzip sets it.
    for (const char* name : {"readme.txt", "data/table.bin", "data"}) {
        // Both trees are held to the fixture's time, not just to each other, so a time that unzip
        // too failed to set would show. The folder is in the list because creating table.bin
        // inside it moves its time: the program has to set a folder's time after writing its
        // contents.
        EXPECT_EQ(ModifiedAt(stage.out + "/" + name), kTreeTime) << name;
        EXPECT_EQ(ModifiedAt(stage.Unzipped() + "/" + name), kTreeTime) << name;
    }
}

// The text differs from the archive's readme, so that the checks below can tell a kept file from a
// replaced one.
void PlantOlderReadme(Stage& stage) {
    PutFile(stage.out + "/readme.txt", "mine");
}
void ExpectReadmeKept(Stage& stage, const ScriptRun&) {
    EXPECT_EQ(ReadText(stage.out + "/readme.txt"), "mine");
}
void ExpectReadmeReplaced(Stage& stage, const ScriptRun&) {
    // The CR LF belongs to the comparison: the text must come out as it was archived, with no line
    // ends converted.
    EXPECT_EQ(ReadText(stage.out + "/readme.txt"), "Read me first.\r\n");
}

void ExpectNothingWritten(Stage& stage, const ScriptRun& run) {
    // Not even the empty folder may exist. A row using this check therefore must not plant a file
    // there beforehand.
    EXPECT_FALSE(fs::exists(stage.out)) << run.Joined();
}

void ExpectNoDialog(Stage& stage, const ScriptRun& run) {
    // The blank after the word matters: "dialog " finds the line of an opened dialog but not one
    // that begins with "dialog-end".
    EXPECT_EQ(LineStarting(run.transcript, "dialog "), "") << run.Joined();
    ExpectNothingWritten(stage, run);
}

// The command ran in the Unzip To folder: it wrote that folder's name, as pwd or cd print it.
void ExpectCommandRanThere(Stage& stage, const ScriptRun& run) {
    std::string written = stage.out + "/ran-here.txt";
    // Waits for the file, as another process writes it. An ASSERT, because fs::canonical below
    // throws for a folder that does not exist, and the file's presence proves that it does.
    ASSERT_TRUE(WaitForFile(written)) << run.Joined();
    // The canonical path, because the command may print the folder with symbolic links resolved
    // where the test's path still goes through one.
    EXPECT_EQ(Trimmed(ReadText(written)), stage.target.ProgramPath(fs::canonical(stage.out)));
}

// The last byte that the self-check covers changed, where the archive begins.
void ChangeCoveredByte(Stage& stage) {
    // The builder's own listing tells how many bytes the check covers, so the test needs no
    // knowledge of the layout.
    ShellRun list = Shell("/", Quoted(TARVEL_SFX_MAKE) + " --list " + Quoted(stage.file));
    const std::string covered = "program and settings: ";
    size_t at = list.out.find(covered);
    ASSERT_NE(at, std::string::npos) << list.out;
    std::vector<uint8_t> bytes = ReadBytes(stage.file);
    // The listed number is a count from the start of the file, so a count of 50000 means the last
    // covered byte has index 49999. Exclusive or with a value other than zero changes the byte
    // whatever it was; std::stoul stops at the first character that is no digit.
    bytes[std::stoul(list.out.substr(at + covered.size())) - 1] ^= 0x21;
    WriteFile(stage.file, bytes);
}

// The file cut short by its end record.
void CutEndRecord(Stage& stage) {
    std::vector<uint8_t> bytes = ReadBytes(stage.file);
    // Without this a file of fewer than 22 bytes would make the subtraction wrap to a huge size.
    // 22 bytes is a ZIP end record with no archive comment, and it stands last in the file.
    ASSERT_GT(bytes.size(), 22u);
    bytes.resize(bytes.size() - 22);
    WriteFile(stage.file, bytes);
}

// The fixture archive replaced by one large stored file, so that a run polls often enough to
// be stopped; an older file stands at its name.
std::string LargeFile() {
    // Not random: the same 400000 bytes come out on each call, so the check can make them again
    // instead of keeping a copy. The unsigned arithmetic wraps at 32 bits by rule. The first step
    // gives x = 1103527590, whose top eight bits are 65, the byte 'A'.
    std::string big;
    for (uint32_t i = 0, x = 1; i < 400000; ++i)
        big += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    return big;
}
void LargeArchiveOverAnOlderFile(Stage& stage) {
    PutFile(stage.folder / "large/big.bin", LargeFile());
    // zip adds to an archive that already exists, so without the removal the fixture's files would
    // stay in it and the box would not count 1 file.
    fs::remove(stage.zip);
    ASSERT_EQ(Shell("cd " + Quoted(stage.folder / "large") + " && zip -q -0 " + Quoted(stage.zip) +
                    " big.bin"),
              0);
    PutFile(stage.out + "/big.bin", "older");
}
// The exact listing also catches a partly written or temporary file that an aborted run leaves
// beside the old one.
void ExpectOlderFileAlone(Stage& stage, const ScriptRun& run) {
    EXPECT_EQ(ReadText(stage.out + "/big.bin"), "older") << run.Joined();
    EXPECT_EQ(Listing(stage.out), std::vector<std::string>{"big.bin"}) << "nothing else is left";
}
void ExpectLargeFileComplete(Stage& stage, const ScriptRun& run) {
    EXPECT_EQ(ReadText(stage.out + "/big.bin"), LargeFile()) << run.Joined();
}

// The archive's files are where the row says, under the test's folder or the home folder.
void ExpectUnzippedTo(Stage& stage, const std::string& where, const ScriptRun& run) {
    // Compares with the tree unzip made, so a row that unzips somewhere else than {out} needs only
    // to name the place.
    EXPECT_TRUE(SameTree(where, stage.Unzipped())) << where << "\n" << run.Joined();
}

// An archive whose names are not plain ASCII (marked as UTF-8) and whose dates span the DOS
// range, made by Python's zipfile.
void NamesAndDatesArchive(Stage& stage) {
    fs::remove(stage.zip);
    // The seconds are even because a DOS time counts in steps of two, 58 being the highest it can
    // hold. 1980 is the first year it knows. zipfile writes no extended timestamp, so unlike in
    // the fixture archive the DOS time is all that these entries carry.
    const char* script = R"(import sys, zipfile
names = ["naïve café.txt", "Über/日本.txt", "Ελλάδα.txt"]
dates = [(1980, 1, 1, 0, 0, 0), (1999, 12, 31, 23, 59, 58), (2037, 6, 15, 12, 30, 0)]
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name, when in zip(names, dates):
        z.writestr(zipfile.ZipInfo(name, when), name * 20)
)";
    // Written to a file, so that quotes and non-ASCII names in the script do not have to pass
    // through the shell.
    PutFile(stage.folder / "make.py", script);
    ASSERT_EQ(Shell("python3 " + Quoted(stage.folder / "make.py") + " " + Quoted(stage.zip)), 0);
}
void ExpectNamesAndDatesAsUnzipWrites(Stage& stage, const ScriptRun& run) {
    // The names are compared first, so that a wrongly decoded one shows up in the failure as a
    // list and not just as a tree that differs.
    EXPECT_EQ(ListTree(stage.out), ListTree(stage.Unzipped())) << run.Joined();
    EXPECT_TRUE(SameTree(stage.out, stage.Unzipped()));
    for (const std::string& name : ListTree(stage.Unzipped())) {
        // Names of folders end in a slash. The archive has no entry for the folder in it, only for
        // the file inside, so the folder's time is merely when each program made it.
        if (name.back() == '/') continue;
        EXPECT_EQ(ModifiedAt(stage.out + "/" + name), ModifiedAt(stage.Unzipped() + "/" + name))
            << name;
    }
}

// The size and name of each entry between the rules of an "unzip -l" listing, in order.
std::vector<std::string> ListedEntries(const std::vector<std::string>& lines) {
    // The first rule ends the headings and the second ends the entries, so only lines read while
    // the count is 1 are taken; the total comes after the second.
    std::vector<std::string> entries;
    int rules = 0;
    for (const std::string& line : lines) {
        if (line.rfind("---------", 0) == 0) {
            ++rules;
        } else if (rules == 1) {
            // A line of size 16, a date, a time and readme.txt becomes "16 readme.txt". The name
            // is read to the end of the line, so blanks in it survive; date and time are read only
            // to get past them.
            std::istringstream words(line);
            std::string size, date, time, name;
            words >> size >> date >> time;
            std::getline(words >> std::ws, name);
            entries.push_back(size + " " + name);
        }
    }
    return entries;
}

// The listing's entries are unzip -l's, names and sizes.
void ExpectListedAsUnzipLists(Stage& stage, const ScriptRun& run) {
    // Lines the program wrote to its standard output stand in the transcript behind "out ", four
    // characters that are cut off to get the printed line back.
    std::vector<std::string> ours;
    for (const std::string& line : run.transcript)
        if (line.rfind("out ", 0) == 0) ours.push_back(line.substr(4));
    // unzip reads the self-extracting file itself, not the archive it was built from, so this also
    // shows that an ordinary unzip finds the entries in it.
    std::istringstream unzip(Shell("/", "unzip -l " + Quoted(stage.file)).out);
    std::vector<std::string> theirs;
    for (std::string line; std::getline(unzip, line);)
        theirs.push_back(line);
    EXPECT_EQ(ListedEntries(ours), ListedEntries(theirs)) << run.Joined();
    // Two empty lists would be equal as well, so the count is checked too. The four are
    // readme.txt, the folder data, data/table.bin and status.sh: the folder is an entry here,
    // though the program's messages count 3 files.
    EXPECT_EQ(ListedEntries(ours).size(), 4u) << run.Joined();
    ExpectNothingWritten(stage, run);
}

// The archive's readme damaged: it is stored, so that its text stands in the file.
void DamageReadme(Stage& stage) {
    // Changes the finished file and leaves stage.zip whole, so the damage is the program's to find
    // and not the builder's.
    DamageAt(stage.file, "Read me first.");
}

} // namespace

// Builds the tree and its archive anew for each test. The sizes are fixed, and the listing row
// relies on them: 16 bytes of readme, 20000 of table and 26 of script make the 20042 it expects.
// Changing a text here means changing that row.
Stage::Stage(const Target& target) : target(target) {
    PutFile(tree + "/readme.txt", "Read me first.\r\n");
    std::string binary;
    // Repeatable bytes again, but only the top six bits of each step are kept: 64 different
    // values, from 0 to 63, so that deflate has something to shrink. The first is 51.
    for (uint32_t i = 0, x = 7; i < 20000; ++i)
        binary += static_cast<char>((x = x * 1103515245 + 12345) >> 26);
    PutFile(tree + "/data/table.bin", binary);
    // The Linux rows' command.
    PutFile(tree + "/status.sh", "pwd > ran-here.txt\nexit 7\n");
    // Done after the last file is written, because creating table.bin would move the time of data
    // again. status.sh is left out, since no check asks for its time.
    for (const char* name : {"readme.txt", "data/table.bin", "data"}) {
        struct timeval times[2] = {{kTreeTime, 0}, {kTreeTime, 0}};
        EXPECT_EQ(utimes((tree + "/" + name).c_str(), times), 0) << name;
    }
    // Named one by one, so that the entries come in this order.
    EXPECT_EQ(
        Shell("cd " + Quoted(tree) + " && zip -q -r " + Quoted(zip) + " readme.txt data status.sh"),
        0);
}

// Made on the first call and kept for later ones. It unzips stage.zip as it is at that moment, so
// a row that replaces the archive must do so before anything calls this; the rows' checks call it
// after the run. Damage done to stage.file does not reach it.
const std::string& Stage::Unzipped() {
    if (unzipped_.empty()) {
        unzipped_ = folder / "unzip";
        EXPECT_EQ(Shell("unzip -q " + Quoted(zip) + " -d " + Quoted(unzipped_)), 0);
    }
    return unzipped_;
}

// The rows. A command differs by target: each program runs what its system runs (a shell script
// on Linux, cmd on Windows); both write the folder they run in and end with status 7.
const std::vector<Row>& ScenarioRows() {
    // Status 7 is none of the program's own results that the rows expect (0, 1 and 2), so seeing
    // it proves that the command's status was passed on.
    static const PerTarget command("sh status.sh", "cmd /c cd > ran-here.txt & exit 7");
    // Built once and never changed, because each test case keeps a pointer to its row. A row with
    // arguments is a command-line run and its steps are not used; one without is played by its
    // steps. A row without a check is judged by its transcript lines and exit status alone.
    static const std::vector<Row> rows = {
        {
            .name = "StartUpMessageThenTheDialogWithItsValues",
            .options = {"--message", "Welcome aboard", "--folder", "{out}", "--command", command},
            .steps = "wait box Welcome aboard\nanswer OK\nwait dialog\nclick 2\n",
            .shown =
                {
                    "box owner=none flags=0x0000 title=\"Tarvel Self-Extractor\" "
                    "text=\"Welcome aboard\"",
                    "answer OK",
                    "dialog caption=\"Tarvel Self-Extractor - setup.exe\"",
                    "control 101 STATIC text=\"To unzip all files in setup.exe to the specified "
                    "directory press the Unzip button.\" visible=1 enabled=1",
                    "control 105 STATIC text=\"Unzip To &Directory: \" visible=1 enabled=1",
                    "control 106 EDIT text=\"{out}\" visible=1 enabled=1",
                    "control 102 BUTTON text=\"&Overwrite Files Without Prompting\" visible=1 "
                    "enabled=1 checked=1",
                    "control 111 BUTTON text=\"When Done Unzipping &Run: \" visible=1 enabled=1 "
                    "checked=1",
                    "control 1 BUTTON text=\"&Unzip\" visible=1 enabled=1",
                    "control 113 BUTTON text=\"Run &Tarvel\" visible=1 enabled=1",
                    "control 2 BUTTON text=\"&Close\" visible=1 enabled=1",
                    "control 104 BUTTON text=\"&Help\" visible=1 enabled=1",
                    "control 112 BUTTON text=\"&About\" visible=1 enabled=1",
                    {"control 103 STATIC text=\"sh status.sh\" visible=1 enabled=1",
                     "control 103 STATIC text=\"cmd /c cd > ran-here.txt & exit 7\" visible=1 "
                     "enabled=1"},
                    "control 109 STATIC text=\"\" visible=1 enabled=1",
                    "focus 106",
                    "dialog-end by=program",
                },
            .exitCode = 1,
            .check = ExpectNothingWritten,
        },
        {
            .name = "UnzipWritesWhatUnzipWrites",
            .options = {"--folder", "{out}"},
            .steps = "wait dialog\nclick 1\nwait box 3 files unzipped successfully\nanswer OK\n"
                     "expect status 3 files unzipped successfully\nclick 2\n",
            .shown =
                {
                    "cursor wait",
                    "status \"Unzipping readme.txt\"",
                    "status \"Unzipping table.bin\"",
                    "status \"Unzipping status.sh\"",
                    "cursor arrow",
                    "box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\" "
                    "text=\"3 files unzipped successfully\"",
                    "dialog-end by=program",
                },
            .exitCode = 0,
            .check = ExpectUnzipsWrite,
        },
        {
            .name = "OverwriteQuestionAnsweredYes",
            .options = {"--folder", "{out}"},
            .prepare = PlantOlderReadme,
            .steps = "wait dialog\nclick 102\nclick 1\nwait box already exists\nanswer Yes\n"
                     "wait box 3 files unzipped successfully\nanswer OK\nclick 2\n",
            .shown =
                {
                    "control 102 BUTTON text=\"&Overwrite Files Without Prompting\" visible=1 "
                    "enabled=1 checked=1",
                    {"box owner=dialog flags=0x0003 title=\"Tarvel Self-Extractor\" "
                     "text=\"File {out}/readme.txt already exists.  Overwrite file?\"",
                     "box owner=dialog flags=0x0003 title=\"Tarvel Self-Extractor\" "
                     "text=\"File {out}\\\\readme.txt already exists.  Overwrite file?\""},
                    "answer Yes",
                    "box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\" "
                    "text=\"3 files unzipped successfully\"",
                },
            .exitCode = 0,
            .check = ExpectReadmeReplaced,
        },
        {
            .name = "OverwriteQuestionAnsweredNo",
            .options = {"--folder", "{out}"},
            .prepare = PlantOlderReadme,
            .steps = "wait dialog\nclick 102\nclick 1\nwait box already exists\nanswer No\n"
                     "wait box 2 files unzipped successfully\nanswer OK\nclick 2\n",
            .shown =
                {
                    "answer No",
                    "box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\" "
                    "text=\"2 files unzipped successfully\"",
                },
            .exitCode = 0,
            .check = ExpectReadmeKept,
        },
        {
            .name = "OverwriteQuestionAnsweredCancel",
            .options = {"--folder", "{out}"},
            .prepare = PlantOlderReadme,
            .steps = "wait dialog\nclick 102\nclick 1\nwait box already exists\nanswer Cancel\n",
            .shown = {"answer Cancel", "status \"Unzip Aborted\"", "dialog-end by=program"},
            .exitCode = 1,
            .check = ExpectReadmeKept,
        },
        {
            .name = "AbortConfirmedLeavesTheOlderFileAsItWas",
            .options = {"--folder", "{out}"},
            .prepare = LargeArchiveOverAnOlderFile,
            .steps = "wait dialog\nclick 1\nat-poll 5 click 2\nwait box Abort unzip operation?\n"
                     "answer Yes\n",
            .shown = {"status \"Unzipping big.bin\"",
                      "box owner=dialog flags=0x0124 title=\"Tarvel Self-Extractor\" "
                      "text=\"Abort unzip operation?\"",
                      "answer Yes", "status \"Unzip Aborted\"", "dialog-end by=program"},
            .exitCode = 1,
            .check = ExpectOlderFileAlone,
        },
        {
            .name = "AbortDeclinedGoesOn",
            .options = {"--folder", "{out}"},
            .prepare = LargeArchiveOverAnOlderFile,
            .steps = "wait dialog\nclick 1\nat-poll 5 click 2\nwait box Abort unzip operation?\n"
                     "answer No\nwait box 1 files unzipped successfully\nanswer OK\nclick 2\n",
            .shown = {"answer No",
                      "box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\" "
                      "text=\"1 files unzipped successfully\"",
                      "dialog-end by=program"},
            .exitCode = 0,
            .check = ExpectLargeFileComplete,
        },
        {
            .name = "RunTarvelOpensTheFileWithTheAssociatedArchiver",
            .options = {"--folder", "{out}"},
            .prepare =
                [](Stage& stage) {
                    stage.target.AssociateArchiver(stage.folder);
                    // Tells the associated archiver where to write what it was started with; the
                    // check below reads that file.
                    stage.environment["ARGS_OUT"] = stage.folder / "args.out";
                },
            .steps = "wait dialog\nclick 113\n",
            .shown = {"exec *", "dialog-end by=program"},
            .exitCode = 1,
            .check =
                [](Stage& stage, const ScriptRun& run) {
                    // Opening the file succeeded, so there must be no box, in contrast to the row
                    // without an association.
                    EXPECT_TRUE(BoxTexts(run.transcript).empty()) << run.Joined();
                    // The archiver is a process of its own and may write its file after the
                    // extractor has gone, hence the wait.
                    ASSERT_TRUE(WaitForFile(stage.folder / "args.out")) << run.Joined();
                    EXPECT_EQ(
                        ReadText(stage.folder / "args.out"),
                        std::string("[").append(stage.target.ProgramPath(stage.file)).append("]"));
                    ExpectNothingWritten(stage, run);
                },
        },
        {
            // Each key acts once: a check box turned over twice would not ask.
            .name = "KeysAsAPersonPressesThem",
            .options = {"--folder", "{out}"},
            .prepare = PlantOlderReadme,
            .steps = "wait dialog\nkey Alt+O\nkey Alt+U\nwait box already exists\nkey N\n"
                     "wait box 2 files unzipped successfully\nkey Enter\nkey Escape\n",
            .shown = {"box owner=dialog flags=0x0003 title=\"Tarvel Self-Extractor\" text=\"File *",
                      "box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\" "
                      "text=\"2 files unzipped successfully\"",
                      "dialog-end by=program"},
            .exitCode = 0,
            .check = ExpectReadmeKept,
        },
        {
            .name = "TypedFolder",
            .options = {"--folder", "{out}"},
            .steps = {"wait dialog\nset 106 {out}/typed\nclick 1\nwait box 3 files\nanswer OK\n"
                      "click 2\n",
                      "wait dialog\nset 106 {out}\\typed\nclick 1\nwait box 3 files\nanswer OK\n"
                      "click 2\n"},
            .shown = {"control 106 EDIT text=\"{out}\" visible=1 enabled=1"},
            .exitCode = 0,
            .check =
                [](Stage& stage, const ScriptRun& run) {
                    // The field first shows {out}, then the step types a folder below it. The
                    // listing shows that the typed text alone counted: nothing was unzipped beside
                    // it.
                    ExpectUnzippedTo(stage, stage.out + "/typed", run);
                    EXPECT_EQ(Listing(stage.out), std::vector<std::string>{"typed"});
                },
        },
        {
            .name = "TypedFolderInTheHomeFolder",
            .options = {"--folder", "{out}"},
            .steps = {"wait dialog\nset 106 ~/typed\nclick 1\nwait box 3 files\nanswer OK\n"
                      "click 2\n",
                      "wait dialog\nset 106 ~\\typed\nclick 1\nwait box 3 files\nanswer OK\n"
                      "click 2\n"},
            .exitCode = 0,
            .check =
                [](Stage& stage, const ScriptRun& run) {
                    // The target says which folder its program takes for the home folder, and the
                    // files must be there. They are compared before they are removed again, so
                    // that the row leaves nothing of its own in that folder.
                    std::string typed = stage.target.HomeFolder(stage.folder) + "/typed";
                    ExpectUnzippedTo(stage, typed, run);
                    fs::remove_all(typed);
                    // A program that took ~ for an ordinary name would make such a folder where it
                    // runs, which is the test's folder.
                    EXPECT_FALSE(fs::exists(stage.folder / "~")) << "no folder named ~";
                },
        },
        {
            .name = "BuilderFolderInTheHomeFolder",
            .options = {"--folder", "~/app"},
            .steps = "wait dialog\nclick 1\nwait box 3 files\nanswer OK\nclick 2\n",
            .shown = {"control 106 EDIT text=\"~/app\" visible=1 enabled=1"},
            .exitCode = 0,
            .check =
                [](Stage& stage, const ScriptRun& run) {
                    // The dialog shows the builder's text as given, "~/app", so the home folder is
                    // filled in only when the files are written.
                    std::string app = stage.target.HomeFolder(stage.folder) + "/app";
                    ExpectUnzippedTo(stage, app, run);
                    fs::remove_all(app);
                    EXPECT_FALSE(fs::exists(stage.folder / "~")) << "no folder named ~";
                },
        },
        {
            // Windows expands environment references in the builder's folder, as Windows does;
            // on Linux a % is an ordinary character of a name.
            .name = "BuilderFolderWithAnEnvironmentReference",
            .options = {{"--folder"}, {"%TARVEL_TEST_FOLDER%/app", "%TARVEL_TEST_FOLDER%\\app"}},
            .prepare = [](Stage& stage) { stage.environment["TARVEL_TEST_FOLDER"] = stage.out; },
            .steps = "wait dialog\nclick 1\nwait box 3 files\nanswer OK\nclick 2\n",
            .exitCode = 0,
            .check =
                [](Stage& stage, const ScriptRun& run) {
                    // The variable is set on both systems, so Linux is really tested for leaving
                    // it alone: had it been expanded, the files would be in {out}/app there too.
                    // Instead they belong in a folder whose name holds the percent signs, relative
                    // to the folder the program runs in.
                    ExpectUnzippedTo(stage,
                                     stage.target.IsWindows()
                                         ? stage.out + "/app"
                                         : stage.folder / "%TARVEL_TEST_FOLDER%/app",
                                     run);
                },
        },
        {
            .name = "NamesAndDatesAsUnzipWritesThem",
            .options = {"--folder", "{out}"},
            .prepare = NamesAndDatesArchive,
            .steps = "wait dialog\nclick 1\nwait box 3 files\nanswer OK\nclick 2\n",
            .shown = {"status \"Unzipping naïve café.txt\""},
            .exitCode = 0,
            .check = ExpectNamesAndDatesAsUnzipWrites,
        },
        {
            .name = "Help",
            .options = {"--folder", "{out}"},
            .steps = "wait dialog\nclick 104\nwait box\nanswer OK\nwait dialog\nclick 2\n",
            .shown = {"box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\" text=\"To "
                      "unzip all files in setup.exe press the \\\"Unzip\\\" button. Files will be "
                      "unzipped to the directory specified in the \\\"Unzip To Directory\\\" "
                      "field. This directory will be created if it does not exist.\\n\\nYou can "
                      "also unzip this file with a standard zip utility like Tarvel or PKUNZIP.\"",
                      "answer OK", "dialog-end by=program"},
            .exitCode = 1,
            .check = ExpectNothingWritten,
        },
        {
            .name = "About",
            .options = {"--folder", "{out}"},
            .steps = "wait dialog\nclick 112\nwait box\nanswer OK\nwait dialog\nclick 2\n",
            .shown = {"box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\" "
                      "text=\"Tarvel Self-Extractor " TARVEL_VERSION "\\n\\nUnzips the ZIP "
                      "archive that this file carries.*",
                      "answer OK", "dialog-end by=program"},
            .exitCode = 1,
            .check = ExpectNothingWritten,
        },
        {
            .name = "RunTarvelWithoutAnAssociation",
            .options = {"--folder", "{out}"},
            .steps = "wait dialog\nclick 113\nwait box Tarvel not found on your system.\n"
                     "answer OK\nwait dialog\nclick 2\n",
            .shown = {"box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\" "
                      "text=\"Tarvel not found on your system.\\n\\n*",
                      "answer OK", "dialog-end by=program"},
            .exitCode = 1,
            .check =
                [](Stage& stage, const ScriptRun& run) {
                    // Without an association nothing may be started, not even an attempt that
                    // fails, as each start would leave an "exec" line.
                    EXPECT_EQ(LineStarting(run.transcript, "exec "), "");
                    ExpectNothingWritten(stage, run);
                },
        },
        {
            .name = "CommandAfterUnzippingPassesOnItsStatus",
            .options = {"--folder", "{out}", "--command", command},
            .steps = "wait dialog\nclick 1\nwait box 3 files unzipped successfully\nanswer OK\n",
            .shown = {"answer OK",
                      // Any result of 32 or more is a started program; each system has its own.
                      {"exec \"sh status.sh\" -> 32",
                       "exec \"cmd /c cd > ran-here.txt & exit 7\" -> 33"},
                      "dialog-end by=program"},
            .exitCode = 7,
            .check = ExpectCommandRanThere,
        },
        {
            .name = "HeaderCorrupt",
            .options = {"--folder", "{out}"},
            .alter = ChangeCoveredByte,
            .steps = "wait box\nanswer OK\n",
            .shown = {"box owner=none flags=0x0010 title=\"Tarvel Self-Extractor\" "
                      "text=\"Tarvel Self-Extractor header corrupt.  Possible cause:  bad disk or "
                      "file transfer error\"",
                      "answer OK"},
            .exitCode = 2,
            .check = ExpectNoDialog,
        },
        {
            .name = "FileCutShort",
            .options = {"--folder", "{out}"},
            .alter = CutEndRecord,
            .steps = "wait box\nanswer OK\n",
            .shown = {"box owner=none flags=0x0010 title=\"Tarvel Self-Extractor\" text=\"ZIP is "
                      "damaged or has been changed since it was created\"",
                      "answer OK"},
            .exitCode = 2,
            .check = ExpectNoDialog,
        },
        // --- Started with arguments: the command line, where no one answers a dialog
        // ---------------
        {
            .name = "CommandLineUnzipsWhatUnzipWrites",
            .options = {"--message", "Welcome aboard", "--folder", "{out}/proposed", "--command",
                        command},
            .arguments = "--no-run --unzip-to '{out}'",
            .shown = {"err Welcome aboard", "err 3 files unzipped successfully"},
            .exitCode = 0,
            .check =
                [](Stage& stage, const ScriptRun& run) {
                    // The tree must equal unzip's, so this also shows that --unzip-to won over the
                    // folder from the builder: a "proposed" folder inside would make the trees
                    // differ.
                    ExpectUnzipsWrite(stage, run);
                    EXPECT_FALSE(fs::exists(stage.out + "/ran-here.txt")) << "--no-run";
                    // Just the message and the result, both on the error output. Any further line,
                    // such as a started command, would break the count.
                    EXPECT_EQ(run.transcript.size(), 2u) << run.Joined();
                },
        },
        {
            .name = "CommandLineRunsTheCommandAsTheFileSays",
            .options = {"--command", command},
            .arguments = "-d '{out}'",
            .shown = {"err 3 files unzipped successfully"},
            .exitCode = 7,
            .check = ExpectCommandRanThere,
        },
        {
            .name = "CommandLineOverwrites",
            .prepare = PlantOlderReadme,
            .arguments = "-o -d '{out}'",
            .shown = {"err 3 files unzipped successfully"},
            .exitCode = 0,
            .check = ExpectReadmeReplaced,
        },
        {
            .name = "CommandLineOverwritesAsTheFileSays",
            .prepare = PlantOlderReadme,
            .arguments = "-d '{out}'",
            .shown = {"err 3 files unzipped successfully"},
            .exitCode = 0,
            .check = ExpectReadmeReplaced,
        },
        {
            .name = "CommandLineKeepsExistingFiles",
            .prepare = PlantOlderReadme,
            .arguments = "--no-overwrite -d '{out}'",
            .shown = {"err 2 files unzipped successfully"},
            .exitCode = 0,
            .check = ExpectReadmeKept,
        },
        {
            .name = "CommandLineUnzipsIntoTheHomeFolder",
            // Quoted: the folder reaches the program as typed, not as a shell expands it.
            .arguments = {"-d '~/unpacked'", "-d '~\\unpacked'"},
            .shown = {"err 3 files unzipped successfully"},
            .exitCode = 0,
            .check =
                [](Stage& stage, const ScriptRun& run) {
                    ExpectUnzippedTo(stage, stage.target.HomeFolder(stage.folder) + "/unpacked",
                                     run);
                },
        },
        {
            .name = "CommandLineLists",
            .arguments = "--list",
            .shown = {"out Archive:  setup.exe", "out   Length      Date    Time    Name",
                      "out     20042                     4 files"},
            .exitCode = 0,
            .check = ExpectListedAsUnzipLists,
        },
        {
            .name = "CommandLineTestsAnIntactFile",
            .arguments = "-t",
            .shown = {"out 0 of 3 files damaged in setup.exe."},
            .exitCode = 0,
            .check = ExpectNothingWritten,
        },
        {
            .name = "CommandLineTestsADamagedFile",
            .alter = DamageReadme,
            .arguments = "--test",
            .shown = {"out 1 of 3 files damaged in setup.exe.",
                      "err ZIP damaged: file readme.txt: Bad CRC *"},
            .exitCode = 2,
            .check = ExpectNothingWritten,
        },
        {
            .name = "CommandLineHeaderCorrupt",
            .alter = ChangeCoveredByte,
            .arguments = "-d '{out}'",
            .shown = {"err Tarvel Self-Extractor header corrupt.  Possible cause:  bad disk or "
                      "file transfer error"},
            .exitCode = 2,
            .check = ExpectNothingWritten,
        },
        {
            .name = "CommandLineWrongOption",
            .arguments = "--bogus -d '{out}'",
            .shown = {"err {file}: unknown option '--bogus'",
                      "err Try '{file} --help' for more information."},
            .exitCode = 2,
            .check = ExpectNothingWritten,
        },
        {
            .name = "CommandLineHelp",
            .arguments = "--help",
            .shown = {"out Usage: {file} [OPTION]...", "out   -d, --unzip-to=DIR*",
                      "out Exit status: *"},
            .exitCode = 0,
        },
        {
            .name = "CommandLineVersion",
            .arguments = "--version",
            .shown = {"out Tarvel Self-Extractor " TARVEL_VERSION},
            .exitCode = 0,
        },
    };
    return rows;
}

// Each case holds two pointers and no copies. The rows are static, but the target is the caller's,
// which must keep it alive until the last test has run.
std::vector<ScenarioCase> ScenarioCases(const Target& target) {
    std::vector<ScenarioCase> cases;
    for (const Row& row : ScenarioRows())
        cases.push_back({&target, &row});
    return cases;
}

// GoogleTest makes this part of the test's name, so row names have to be unique and consist of
// letters, digits and underscores.
std::string ScenarioName(const ::testing::TestParamInfo<ScenarioCase>& info) {
    return info.param.row->name;
}

// GoogleTest finds this by its name and argument when it prints a parameter. Without it a failure
// would show the bytes of two pointers.
void PrintTo(const ScenarioCase& scenario, std::ostream* out) {
    *out << scenario.row->name;
}

// The order is fixed: prepare acts on the archive before the builder reads it, alter on the
// finished file before it runs, and check on what the run left.
TEST_P(Scenario, Runs) {
    const Target& target = *GetParam().target;
    const Row& row = *GetParam().row;
    // An empty text means that the target can run here; otherwise it is the reason why not. This
    // is asked before the Stage is built, as that already needs zip and a tree on disk.
    std::string missing = target.Unavailable();
    if (!missing.empty()) {
        TARVEL_WINDOWS_CANNOT_RUN(missing);
    }
    ASSERT_EQ(target.StartProblem(), "");
    Stage stage(target);
    if (row.prepare != nullptr) row.prepare(stage);
    // An ASSERT inside prepare only leaves that function, so its failure has to be asked for here,
    // or the build would go on with a half-made archive. The same holds after alter.
    ASSERT_FALSE(HasFatalFailure());

    std::string command = Quoted(TARVEL_SFX_MAKE) + " -q --target " + target.BuilderTarget();
    // Each option word is quoted on its own, so that "Welcome aboard" or a command with & in it
    // stays one argument and the shell neither splits nor runs it. Paths go in unescaped, as the
    // builder must get them as they are.
    for (const PerTarget& word : row.options)
        command.append(" ").append(Quoted(Filled(stage, For(target, word), false)));
    command.append(" ").append(Quoted(stage.file)).append(" ").append(Quoted(stage.zip));
    ASSERT_EQ(Shell(command), 0) << command;
    if (row.alter != nullptr) row.alter(stage);
    ASSERT_FALSE(HasFatalFailure());

    // Arguments that are empty for this target mean a scripted dialog run.
    bool started = For(target, row.arguments)[0] != '\0';
    // A row's arguments go in as one text with the quotes written in the row, unlike the builder's
    // options above, because the quoting is part of what some rows test.
    ScriptRun run =
        started ? target.Started(stage.file, Filled(stage, For(target, row.arguments), false),
                                 stage.folder, stage.environment)
                : target.Run(stage.file, Filled(stage, For(target, row.steps), false), stage.folder,
                             stage.environment);
    // Only a script has steps, so only there can one fail to fit what was on the screen.
    if (!started) ExpectStepsFitted(run);
    std::vector<std::string> shown;
    // A scripted transcript writes texts with escapes, while the out and err lines of a started
    // program are taken as printed; the paths filled in have to follow suit.
    for (const PerTarget& line : row.shown)
        shown.push_back(Filled(stage, For(target, line), !started));
    ExpectInOrder(run, shown);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.Joined();
    if (!started) {
        // A scripted run also reports its status at the end of the transcript, and both must
        // agree: a row with status 7 needs "exit 7" there. A started run has no such line.
        EXPECT_EQ(LineFromEnd(run.transcript, 1), "exit " + std::to_string(row.exitCode));
    }
    // Runs even if lines or the status above did not match, since those are EXPECTs; one failing
    // row thus shows both what it printed and what it wrote.
    if (row.check != nullptr) row.check(stage, run);
}

} // namespace tarvel_test
