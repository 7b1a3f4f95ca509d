// Every builder option lands where the program reads it: the settings in the configuration block,
// the flags in the header record, the chosen program in front of the archive; the command line's
// conventions (--help, --version, usage errors with exit status 2).
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "builder_support.h"
#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/sfx_inspect.h"

using namespace builder_test;

namespace {

// One row of the table below. The test puts options in front of "out.sfx tree", builds, and hands
// what Inspect reads from the result to expect.
struct OptionCase {
    const char* label;
    // Spliced into a command line, so a value with spaces needs its own quotes: -c 'sh setup.sh'
    // arrives as the one argument sh setup.sh.
    const char* options;
    // The checks in here use EXPECT, so one mismatch does not hide the others of the same row.
    std::function<void(const sfxmake::Inspection&)> expect;
    // Left null, the transcript is not searched; the self-extracting file is started all the same.
    const char* shown = nullptr; // a line the program's transcript must hold
};

// A file built without settings has no config to read from. The placeholder turns that into an
// ordinary mismatch in the report instead of a read through an empty value. It also differs from
// "", so expecting "" proves that the block is there and the setting in it is empty.
std::string Folder(const sfxmake::Inspection& i) {
    return i.config ? i.config->unzipToFolder : "(no block)";
}
std::string Command(const sfxmake::Inspection& i) {
    return i.config ? i.config->afterUnzipCommand : "(no block)";
}
std::string Message(const sfxmake::Inspection& i) {
    return i.config ? i.config->startupMessage : "(no block)";
}

const OptionCase kOptions[] = {
    {"None", "",
     [](const sfxmake::Inspection& i) {
         // Offset 0 stands for "no configuration block": with no setting given, none is written.
         EXPECT_EQ(i.record.configOffset, 0u);
         EXPECT_EQ(i.record.use3dControls, 1) << "the 3D look is the default";
         // The record repeats the offset at which the inspection finds the end record; with
         // --no-end-check the same field is 0.
         EXPECT_EQ(i.record.endRecordOffset, i.endOffset)
             << "the end-record check is on by default";
     }},
    {"Folder", "--folder 'C:\\OUT\\My App'",
     [](const sfxmake::Inspection& i) {
         EXPECT_EQ(Folder(i), "C:\\OUT\\My App");
         // One setting is enough to create the block; the two not given are present in it as empty
         // strings.
         EXPECT_EQ(Command(i), "");
         EXPECT_EQ(Message(i), "");
         // The block ends exactly where the archive starts: the distance between the two offsets
         // is the block's own size, with no gap or padding.
         EXPECT_EQ(i.record.zipStart - i.record.configOffset, i.configBlock.size());
     }},
    {"Command", "-c 'sh setup.sh'",
     [](const sfxmake::Inspection& i) { EXPECT_EQ(Command(i), "sh setup.sh"); }},
    {"Message", "-m 'Welcome aboard'",
     [](const sfxmake::Inspection& i) { EXPECT_EQ(Message(i), "Welcome aboard"); },
     "box owner=none flags=0x0000 title=\"Tarvel Self-Extractor\" text=\"Welcome aboard\""},
    {"MessageFile", "--message-file message.txt",
     [](const sfxmake::Inspection& i) { EXPECT_EQ(Message(i), "first line\nsecond line"); },
     "text=\"first line\\nsecond line\""},
    {"AllSettings", "-d /opt/app -c 'sh go.sh' -m hi",
     [](const sfxmake::Inspection& i) {
         // Three different values in one build, so a setting stored in another's place shows up.
         EXPECT_EQ(Folder(i), "/opt/app");
         EXPECT_EQ(Command(i), "sh go.sh");
         EXPECT_EQ(Message(i), "hi");
     }},
    {"ThreeD", "--3d-controls",
     [](const sfxmake::Inspection& i) { EXPECT_EQ(i.record.use3dControls, 1); }},
    {"Plain", "--plain",
     [](const sfxmake::Inspection& i) { EXPECT_EQ(i.record.use3dControls, 0); }},
    {"PlainThenThreeD", "--plain -3",
     [](const sfxmake::Inspection& i) { EXPECT_EQ(i.record.use3dControls, 1); }},
    {"NoEndCheck", "--no-end-check",
     [](const sfxmake::Inspection& i) { EXPECT_EQ(i.record.endRecordOffset, 0u); }},
    {"Program", "--program longer-program",
     [](const sfxmake::Inspection& i) {
         // This row gives no setting, so no block lies between program and archive, and the
         // archive starts right at the program's length. The test appends 100 bytes to its copy of
         // the default program, hence the 100 here; a build that ignored --program would come out
         // 100 short.
         EXPECT_EQ(i.record.zipStart, ReadBytes(TARVEL_SFX_PROGRAM).size() + 100)
             << "the program given, as it is";
     }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OptionCase. Without it a failure report would show the struct's raw bytes.
void PrintTo(const OptionCase& option, std::ostream* out) {
    *out << option.label;
}

// Holds no state of its own; it makes the table's rows the parameters, so that each row runs as a
// separate test in a fresh folder.
class Options : public testing::TestWithParam<OptionCase> {};

// Takes one row through the whole chain: build, inspect the file's structure, run the builder's
// own --test, then start the file. Folder and message.txt are set up for every row, though few
// rows use them, so that a new row needs a line in the table and nothing else.
TEST_P(Options, LandInTheFile) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    // The text ends in a newline, yet the MessageFile row expects "first line\nsecond line": the
    // final newline is dropped and the inner one kept.
    WriteFile(folder / "message.txt", "first line\nsecond line\n");
    // A program that differs from the default one: the same with 100 more bytes behind it.
    ASSERT_EQ(Shell(folder.path(), "cp " + Quoted(TARVEL_SFX_PROGRAM) +
                                       " longer-program && "
                                       "head -c 100 /dev/zero >> longer-program")
                  .exitCode,
              0);
    ShellRun built = RunBuilder(folder.path(), std::string(GetParam().options) + " out.sfx tree");
    // ASSERT, because the steps below need out.sfx to exist.
    ASSERT_EQ(built.exitCode, 0) << built.err;
    sfxmake::InputFile file(folder / "out.sfx");
    sfxmake::Inspection inspection = sfxmake::Inspect(file);
    // Checked before the row's own expectations, so a block that does not parse is reported as
    // such ahead of the mismatches it causes.
    EXPECT_EQ(inspection.configProblem, "");
    GetParam().expect(inspection);
    ShellRun test = RunBuilder(folder.path(), "--test out.sfx");
    EXPECT_EQ(test.exitCode, 0) << test.out;
    // Starts the built file and returns what the program showed, which is where a row's shown line
    // is looked for.
    std::string transcript = ExpectStarts(folder.path(), folder / "out.sfx");
    if (GetParam().shown != nullptr) {
        EXPECT_NE(transcript.find(GetParam().shown), std::string::npos) << transcript;
    }
}

// The label becomes the last part of the test's name, as in Each/Options.LandInTheFile/Folder.
// GoogleTest therefore needs labels that are unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Each, Options, testing::ValuesIn(kOptions),
                         [](const testing::TestParamInfo<OptionCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    TempFolder folder;
    ShellRun help = RunBuilder(folder.path(), "--help");
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // "begins with".
    EXPECT_EQ(help.out.rfind("Usage: tarvel-sfx-make [OPTION]... OUTPUT INPUT...", 0), 0u)
        << help.out;
    for (const char* option :
         {"--folder", "--command", "--message", "--message-file", "--plain", "--3d-controls",
          "--no-end-check", "--program", "--quiet", "--list", "--test", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // Within 79 columns, so that an 80-column terminal wraps nothing (all of it is ASCII).
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;
    ShellRun version = RunBuilder(folder.path(), "--version");
    EXPECT_EQ(version.exitCode, 0);
    // The literals around TARVEL_VERSION are joined by the compiler, so the macro has to be a
    // string literal.
    EXPECT_EQ(version.out.rfind("tarvel-sfx-make (Tarvel Self-Extractor) " TARVEL_VERSION "\n"
                                "Copyright (C) ",
                                0),
              0u)
        << version.out;
    // The leading newline requires the sentence to start a line.
    EXPECT_NE(version.out.find("\nThere is NO WARRANTY"), std::string::npos) << version.out;
    // Joining the two error streams lets one comparison show that both are empty.
    EXPECT_EQ(help.err + version.err, "");
}

TEST(CommandLine, UsageErrorsExitWithTwo) {
    TempFolder folder;
    WriteFile(folder / "a.txt", "a");
    // a.txt exists, so the rows that name it are refused for their arguments and not for a missing
    // input. A message may be just the telling part: "not '13'" is enough, since the row for level
    // 0 holds the full wording.
    const struct {
        const char* arguments;
        const char* message; // the first line on standard error
    } wrong[] = {
        {"", "give the OUTPUT file and at least one INPUT"},
        {"out.sfx", "give the OUTPUT file and at least one INPUT"},
        {"--bogus out.sfx a.txt", "unrecognized option '--bogus'"},
        {"-x out.sfx a.txt", "invalid option -- 'x'"},
        {"out.sfx a.txt --folder", "option '--folder' requires an argument"},
        {"out.sfx a.txt -d", "option requires an argument -- 'd'"},
        {"--p prog out.sfx a.txt", "option '--p' is ambiguous"},
        {"--force=yes out.sfx a.txt", "option '--force' doesn't allow an argument"},
        {"-m hi -M a.txt out.sfx a.txt", "give --message or --message-file, not both"},
        {"--list a.txt --test a.txt", "give --list or --test, not both"},
        {"--list", "give the files to list or test"},
        {"--test -q", "give the files to list or test"},
        {"--level 0 out.sfx a.txt", "the level must be a number from 1 to 12, not '0'"},
        {"--level 13 out.sfx a.txt", "not '13'"},
        {"-L fast out.sfx a.txt", "not 'fast'"},
        {"-j 0 out.sfx a.txt", "the jobs must be a number from 1 to 1024, not '0'"},
    };
    for (const auto& w : wrong) {
        ShellRun run = RunBuilder(folder.path(), w.arguments);
        EXPECT_EQ(run.exitCode, 2) << w.arguments;
        // Without a newline find returns npos, and substr then takes the whole text.
        std::string first = run.err.substr(0, run.err.find('\n'));
        EXPECT_EQ(first.rfind("tarvel-sfx-make: ", 0), 0u) << w.arguments << ": " << run.err;
        EXPECT_NE(first.find(w.message), std::string::npos) << w.arguments << ": " << run.err;
        // The hint must start a line of its own after the message, hence the newline in front.
        EXPECT_NE(run.err.find("\nTry 'tarvel-sfx-make --help' for more information.\n"),
                  std::string::npos)
            << w.arguments << ": " << run.err;
        // The folder is shared by the rows, so an output left by one row would also fail the rows
        // after it.
        EXPECT_FALSE(Exists(folder / "out.sfx")) << w.arguments;
    }
}

} // namespace
