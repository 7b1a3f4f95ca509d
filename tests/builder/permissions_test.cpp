// Each file's permission bits travel in its local header's ASi Unix field, where the program finds
// them, and in the central directory, where other tools do; the builder warns, naming the fix,
// about what the program would write otherwise than the maker expects: a command that names a file
// of the archive that cannot run, a symbolic link, a name with control characters.
#include <gtest/gtest.h>

#include "builder_support.h"

using namespace builder_test;

namespace {

// Returns one line per entry, the name and its mode in octal, as the script reads them from the
// local headers. The file name goes into the shell command unquoted, so pass a plain name without
// spaces.
std::string LocalModes(const TempFolder& folder, const std::string& file) {
    ShellRun modes = Shell(folder.path(),
                           WithSource("python3 \"$SOURCE/make_archives.py\" local-modes " + file));
    EXPECT_EQ(modes.exitCode, 0) << modes.err;
    return modes.out;
}

// Builds the same three files once from a folder and once from a ZIP archive and expects the same
// modes from both. The local headers are read by the script; what other tools see is tested by
// letting unzip restore the files.
TEST(Permissions, AreRecordedForTheProgramAndForOtherTools) {
    TempFolder folder;
    // Three different modes, so that a fixed default could not pass for a recorded one. The
    // archive takes the files in the order run.sh, key, plain.txt, which is not the order of their
    // names.
    ASSERT_EQ(Shell(folder.path(), "mkdir tree && echo 'echo hi' > tree/run.sh && chmod 755 "
                                   "tree/run.sh && echo secret > tree/key && chmod 600 tree/key && "
                                   "echo plain > tree/plain.txt && chmod 644 tree/plain.txt && "
                                   "cd tree && zip -q ../in.zip run.sh key plain.txt")
                  .exitCode,
              0);
    // The modes hold the file type too: 0o100000 marks a regular file, and 0o600 in 0o100600 is
    // the permission part. The lines are in name order.
    const char* expected = "key 0o100600\nplain.txt 0o100644\nrun.sh 0o100755\n";
    ASSERT_EQ(RunBuilder(folder.path(), "folder.sfx tree").exitCode, 0);
    // Compared without sorting, so this also holds the builder to name order for the entries it
    // takes from a folder.
    EXPECT_EQ(LocalModes(folder, "folder.sfx"), expected);
    // Taken over from an archive whose central directory records them.
    ASSERT_EQ(RunBuilder(folder.path(), "archive.sfx in.zip").exitCode, 0);
    // Sorted first, because the entries of an archive need not come in name order. A pipeline's
    // exit status is that of its last command, so a failing script would show up here as wrong
    // output, not as a status.
    ShellRun archiveModes = Shell(
        folder.path(), WithSource("python3 \"$SOURCE/make_archives.py\" local-modes archive.sfx | "
                                  "sort"));
    EXPECT_EQ(archiveModes.out, expected);
    // stat prints in the order of its arguments, so the expected text does not depend on how unzip
    // walks the archive.
    ShellRun unzipped = Shell(folder.path(), "unzip -q folder.sfx -d out && stat -c '%a %n' "
                                             "out/run.sh out/key out/plain.txt");
    EXPECT_EQ(unzipped.out, "755 out/run.sh\n600 out/key\n644 out/plain.txt\n") << unzipped.err;
    EXPECT_EQ(RunBuilder(folder.path(), "--test -q folder.sfx archive.sfx").exitCode, 0);
}

// One row: setup prepares the input, arguments run the builder on it, and warning is searched for
// in standard error.
struct WarningCase {
    const char* label;
    const char* setup;     // shell commands in an empty folder
    const char* arguments; // for tarvel-sfx-make; the output is out.sfx
    const char* warning;   // what standard error must say, or nullptr for nothing at all
};

const WarningCase kWarnings[] = {
    {"ScriptWithoutExecuteBit", "mkdir tree && echo x > tree/install.sh",
     "-c './install.sh --quiet' out.sfx tree",
     "warning: the command runs \"./install.sh\", which the archive holds without execute "
     "permission, so it cannot run; name its interpreter instead: 'sh install.sh --quiet'"},
    {"ProgramInAFolder", "mkdir -p tree/bin && echo x > tree/bin/tool", "-c bin/tool out.sfx tree",
     "name its interpreter instead: 'sh bin/tool'"},
    {"ExecutableScript", "mkdir tree && echo x > tree/install.sh && chmod 755 tree/install.sh",
     "-c ./install.sh out.sfx tree", nullptr},
    {"BareNameIsLookedUpInPath",
     "mkdir tree && echo x > tree/install.sh && chmod 755 tree/install.sh",
     "-c install.sh out.sfx tree",
     "warning: the command's first word \"install.sh\" names a file of the archive, but a program "
     "named without a / is looked up in PATH only; write ./install.sh"},
    {"CommandNotInTheArchive", "mkdir tree && echo x > tree/setup.sh",
     "-c ./missing.sh out.sfx tree",
     "warning: the command runs \"./missing.sh\", which the archive does not hold"},
    {"CommandFromPath", "mkdir tree && echo x > tree/a.txt", "-c 'python3 -V' out.sfx tree",
     nullptr},
    {"NameNotUtf8", "mkdir tree && echo x > \"tree/$(printf 'half\\355\\240\\200')\"",
     "out.sfx tree",
     "warning: entry \"half\\xed\\xa0\\x80\" has a name that is not UTF-8; it is stored "
     "unmarked"},
    {"FalseUtf8MarkInAnArchive", "python3 \"$SOURCE/make_archives.py\" false-utf8-mark in.zip",
     "out.sfx in.zip",
     "warning: entry \"caf\\xe9\" is marked as UTF-8, but its name is not UTF-8; Python's zipfile "
     "and bsdtar refuse an archive that holds it"},
    {"InterpreterNamed", "mkdir tree && echo x > tree/install.sh",
     "-c 'sh install.sh' out.sfx tree", nullptr},
    {"ArchiveWithoutModes", "python3 \"$SOURCE/make_archives.py\" no-modes in.zip",
     "-c ./install.sh out.sfx in.zip", "which the archive holds without execute permission"},
    {"SymbolicLink",
     "mkdir tree && echo t > tree/target && ln -s target tree/link && cd tree && "
     "zip -qy ../in.zip target link",
     "out.sfx in.zip",
     "warning: entry \"link\" is a symbolic link; the self-extractor writes it as a plain file "
     "that holds the link's target"},
    {"ControlCharacters", "mkdir tree && echo t > \"tree/$(printf 'tab\\there')\"", "out.sfx tree",
     "warning: entry \"tab\\there\" has control characters in its name; the self-extractor writes "
     "each of them as _"},
};

// Makes GoogleTest name the row by its label in failure reports; it must stay in the namespace of
// WarningCase to be found.
void PrintTo(const WarningCase& c, std::ostream* out) {
    *out << c.label;
}

// Adds nothing to the base class but a suite name of its own for the rows of kWarnings.
class Warned : public testing::TestWithParam<WarningCase> {};

// Whatever the row, the build must succeed and leave its output; rows differ only in what standard
// error says.
TEST_P(Warned, BeforeTheFileIsBuilt) {
    TempFolder folder;
    // The setup goes through WithSource because some rows call make_archives.py by way of $SOURCE.
    ShellRun setup = Shell(folder.path(), WithSource(GetParam().setup));
    // Stops here if the preparation fails, so that a missing tool is not mistaken for a fault of
    // the builder.
    ASSERT_EQ(setup.exitCode, 0) << setup.err;
    ShellRun built = RunBuilder(folder.path(), GetParam().arguments);
    EXPECT_EQ(built.exitCode, 0) << built.err;
    EXPECT_TRUE(Exists(folder / "out.sfx")) << "a warning does not stop the build";
    if (GetParam().warning == nullptr) {
        // Silence means an entirely empty stream, so an unrelated warning fails the row as well.
        EXPECT_EQ(built.err, "");
    } else {
        EXPECT_NE(built.err.find(GetParam().warning), std::string::npos) << built.err;
        // Exactly one line: a second warning beside the expected one fails, and so does a message
        // broken in two by a raw newline in a name.
        EXPECT_EQ(std::count(built.err.begin(), built.err.end(), '\n'), 1) << built.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Warned, testing::ValuesIn(kWarnings),
                         [](const testing::TestParamInfo<WarningCase>& info) {
                             // Test names are built from the labels, so two rows must not share
                             // one.
                             return std::string(info.param.label);
                         });

} // namespace
