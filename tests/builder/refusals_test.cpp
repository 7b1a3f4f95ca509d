// Inputs outside what the program can carry or extract are refused before anything is written:
// exit status 1, one message on standard error that names the file (and the entry) and the reason,
// no output file and no temporary file left behind; an older output stays as it was.
#include <gtest/gtest.h>

#include "builder_support.h"
#include "support/zip_writer.h"

using namespace builder_test;

namespace {

// One row of the table below. The fields are string literals that are pasted into shell command
// lines, so they may use quotes, pipes and substitutions, and an empty setup is allowed.
struct Refusal {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as googletest demands.
    const char* label;
    // Runs in a shell of its own: a "cd tree" here does not move the builder, which still starts
    // in the folder above. Commands are joined with && so that a failing one reaches the exit
    // status the test asserts.
    const char* setup;     // shell commands run in a folder that holds the sample tree/
    // Goes through a shell as well. In FolderTooLong, printf repeats its format for each number
    // from seq, and %.0s prints nothing of the number, so 261 numbers give 261 times the letter f,
    // one more than the limit of 260.
    const char* arguments; // for tarvel-sfx-make; the output is out.sfx
    // Searched for as a part of the output, so a row may leave out what varies.
    // ProgramAndBlockTooLarge stops before the total for that reason.
    const char* message;   // what standard error must say
};

// A program of the given size that carries the record's marker (at its start, fields zero).
#define FAKE_PROGRAM(size)                                                                         \
    "printf 'kfr\\001sfx\\002' > prog && head -c 18 /dev/zero >> prog && truncate -s " #size " pr" \
    "og"

// An archive that make_archives.py writes record by record.
#define RAW(kind) "python3 \"$SOURCE/make_archives.py\" " kind " in.zip"

// Rows are independent, so their order carries no meaning. Limits are passed by known amounts: a
// name of 300 bytes against 255 gives the 45 in the message, and a command of 120 against 99 gives
// 21. In ProgramAndBlockTooLarge the program alone fits, with 1048576 - 1048340 = 236 bytes to
// spare. The message is 380 random bytes in base64, 4 * 127 = 508 characters, which stays under
// its own limit of 513, so only program and block together are too large.
const Refusal kRefusals[] = {
    // Archives that are no ZIP or that the walk cannot take.
    {"NotAZip", "echo text > in.zip", "out.sfx in.zip", "in.zip: is not a ZIP archive"},
    {"Encrypted", "cd tree && zip -q -P secret ../in.zip docs/deep/note.txt", "out.sfx in.zip",
     "in.zip: entry \"docs/deep/note.txt\" is encrypted"},
    {"Bzip2", "cd tree && 7z a -tzip -mm=BZip2 ../in.zip docs/readme.txt >/dev/null",
     "out.sfx in.zip",
     "in.zip: entry \"docs/readme.txt\" uses compression method 12 (bzip2); only stored (0) and "
     "DEFLATE (8)"},
    {"Deflate64", "cd tree && 7z a -tzip -mm=Deflate64 ../in.zip docs/readme.txt >/dev/null",
     "out.sfx in.zip", "uses compression method 9 (Deflate64)"},
    {"Lzma", "python3 \"$SOURCE/make_archives.py\" lzma in.zip", "out.sfx in.zip",
     "entry \"packed.txt\" uses compression method 14 (LZMA)"},
    {"MultiDisk", "head -c 200000 /dev/urandom > tree/big.bin && zip -q -s 64k -r in.zip tree",
     "out.sfx in.zip", "in.zip: spans several disks"},
    {"Zip64SizeLargerThanTheArchive", "python3 \"$SOURCE/make_archives.py\" huge in.zip",
     "out.sfx in.zip",
     "entry \"huge.bin\" has data that runs into the central directory; the archive is damaged"},
    {"Zip64MarkerWithoutItsField", "python3 \"$SOURCE/make_archives.py\" zip64-marker-only in.zip",
     "out.sfx in.zip",
     "entry \"huge.bin\" has the ZIP64 marker in its sizes or offset but no ZIP64 extra field; "
     "the archive is damaged"},
    {"Zip64FieldShorterThanItsMarkers",
     "python3 \"$SOURCE/make_archives.py\" zip64-short-field in.zip", "out.sfx in.zip",
     "entry \"huge.bin\" has a damaged ZIP64 extra field; the archive is damaged"},
    {"ParentComponent", "python3 \"$SOURCE/make_archives.py\" parent in.zip", "out.sfx in.zip",
     "entry \"a/../../escape.txt\" has a \"..\" component"},
    {"LongName", "python3 \"$SOURCE/make_archives.py\" longname in.zip", "out.sfx in.zip",
     "has a component of 300 bytes in its name, too long for Linux, whose file names hold at most "
     "255 (NAME_MAX; 45 too many)"},
    {"PathTooLongForLinux", "python3 \"$SOURCE/make_archives.py\" longpath in.zip",
     "out.sfx in.zip",
     "has a name of 4999 bytes, too long for Linux, whose paths hold at most 4095 (PATH_MAX; 904 "
     "too many)"},
    {"ZeroByteInName", RAW("nul-name"), "out.sfx in.zip",
     "in.zip: entry \"test.txt\\x00.exe\" has a zero byte in its name"},
    {"EmptyName", "python3 \"$SOURCE/make_archives.py\" empty-name in.zip", "out.sfx in.zip",
     "has an empty name"},
    {"EmptyArchive", "python3 -c \"import zipfile; zipfile.ZipFile('in.zip', 'w').close()\"",
     "out.sfx in.zip", "in.zip: holds no entries"},
    {"Zip64LocatorOfNoDisks", RAW("zip64-zero-disks"), "out.sfx in.zip",
     "in.zip: its ZIP64 end locator gives the archive 0 disks; the archive is damaged"},
    // A reader that trusts the count takes other entries than one that reads the headers.
    {"EndRecordCountsFewer", RAW("count-fewer"), "out.sfx in.zip",
     "in.zip: its end record counts 2 entries, but its central directory holds 3 entries; the "
     "archive is damaged"},
    {"EndRecordCountsMore", RAW("count-more"), "out.sfx in.zip",
     "in.zip: its end record counts 4 entries, but its central directory holds 3 entries"},
    {"EndRecordCountsFewerBeforeASignature", RAW("signed-count-fewer"), "out.sfx in.zip",
     "in.zip: its central directory holds more than the 2 entries its end record counts"},
    {"WrongCentralSize", RAW("wrong-central-size"), "out.sfx in.zip",
     "gives the central directory's size as 61 bytes, but the directory at offset 37 takes 51 "
     "bytes; the recorded size is wrong"},
    // What the program's walk would read otherwise than the central directory says.
    {"DataBehindTheStream", RAW("hidden"), "out.sfx in.zip",
     "entry \"setup.sh\" has 48 bytes behind the end of its DEFLATE stream"},
    {"SharedLocalHeader", RAW("shared-header"), "out.sfx in.zip",
     "entries \"a.txt\" and \"a.txt\" overlap"},
    {"EntryInsideAnother", RAW("nested"), "out.sfx in.zip",
     "entries \"outer.bin\" and \"inner.txt\" overlap"},
    {"LocalNameDiffers", RAW("disagree-name"), "out.sfx in.zip",
     "entry \"good.sh\" has a local header whose name \"evil.sh\" differs"},
    {"LocalCrcDiffers", RAW("disagree-crc"), "out.sfx in.zip", "local header whose CRC-32 differs"},
    {"LocalSizeDiffers", RAW("disagree-size"), "out.sfx in.zip", "local header whose size differs"},
    {"LocalMethodDiffers", RAW("disagree-method"), "out.sfx in.zip",
     "local header whose compression method differs"},
    {"DescriptorMissing", RAW("descriptor-missing"), "out.sfx in.zip",
     "has no data descriptor that repeats the central directory's CRC-32 and sizes"},
    {"FolderEntryHoldsData", RAW("folder-holds"), "out.sfx in.zip",
     "entry \"dir/\" is a folder entry that holds data"},
    {"BadCrc", RAW("bad-crc"), "out.sfx in.zip",
     "entry \"a.txt\" has the CRC-32 33b9b4b6, the archive says 363a3020"},
    {"BadDeflateData", RAW("bad-deflate"), "out.sfx in.zip",
     "entry \"a.txt\" has damaged DEFLATE data"},
    // Names the program cannot make side by side.
    {"FileAndFolderOfOneName", RAW("file-and-folder"), "out.sfx in.zip",
     "entry \"lnk\" makes \"lnk\" a file, and entry \"lnk/x\" needs it as a folder"},
    {"FileBesideFolderEntry", RAW("file-beside-folder"), "out.sfx in.zip",
     "entry \"a/b\" makes \"a/b\" a file, and entry \"a/b/\" needs it as a folder"},
    {"DotName", RAW("dot"), "out.sfx in.zip", "entry \".\" has a name that ends in \".\""},
    {"SameFileTwice", RAW("same-file"), "out.sfx in.zip",
     "entry \"x\" and entry \"./x\" both make the file \"x\""},
    {"FileBesideFolderOnDisk", "echo f > docs", "out.sfx docs tree",
     "entry \"docs\" makes \"docs\" a file, and entry \"docs/\" needs it as a folder"},
    // Files and folders that cannot be represented.
    {"SpecialFile", "mkfifo tree/docs/pipe", "out.sfx tree",
     "tree/docs/pipe: is neither a regular file nor a folder"},
    {"LinkLoop", "ln -s .. tree/docs/up", "out.sfx tree",
     "tree/docs/up: leads back into a folder that contains it"},
    {"DanglingLink", "ln -s nowhere tree/docs/gone", "out.sfx tree",
     "tree/docs/gone: cannot read: No such file or directory"},
    {"SameNameTwice", "mkdir a b && echo 1 > a/x.txt && echo 2 > b/x.txt", "out.sfx a b",
     "a/x.txt and b/x.txt both give the entry name \"x.txt\""},
    {"SameInputTwice", "", "out.sfx tree/zero.txt tree/zero.txt", "tree/zero.txt is given twice"},
    {"SameFolderTwice", "", "out.sfx tree ./tree/", "./tree/ is tree, given twice"},
    {"OutputIsAFolder", "mkdir made", "made tree",
     "made: is a folder; name the file to write, such as made/setup.sfx"},
    {"OutputIsAFolderEvenWithForce", "mkdir made", "-f made tree", "made: is a folder"},
    {"EmptyFolder", "mkdir nothing", "out.sfx nothing", "the inputs give no entries"},
    {"MissingInput", "", "out.sfx nothing-here",
     "nothing-here: cannot read: No such file or directory"},
    // The settings' limits, by how much they are exceeded.
    {"FolderTooLong", "", "-d \"$(printf 'f%.0s' $(seq 261))\" out.sfx tree",
     "the Unzip To folder is 261 bytes long, 1 more than the 260 allowed"},
    {"CommandTooLong", "", "-c \"$(printf 'c%.0s' $(seq 120))\" out.sfx tree",
     "the command to run after unzipping is 120 bytes long, 21 more than the 99 allowed"},
    {"MessageTooLong", "printf 'm%.0s' $(seq 600) > message.txt", "-M message.txt out.sfx tree",
     "the start-up message is 600 bytes long, 87 more than the 513 allowed"},
    // The program and what lies in front of the archive.
    {"ProgramTooLarge", FAKE_PROGRAM(1048577), "-p prog out.sfx tree",
     "prog: is 1048577 bytes; everything in front of the archive must fit in 1048576 bytes (1 "
     "too many)"},
    {"ProgramAndBlockTooLarge",
     FAKE_PROGRAM(1048340) " && head -c 380 /dev/urandom | base64 -w0 > message.txt",
     "-M message.txt -p prog out.sfx tree",
     "prog: the program and the configuration block come to"},
    {"ProgramWithoutRecord", "", "-p tree/bin/noise.bin out.sfx tree",
     "holds no self-extractor header record"},
    {"ProgramAlreadyBuilt", "\"$MAKE\" first.sfx tree", "-p first.sfx out.sfx tree",
     "first.sfx: is already a self-extracting file"},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Refusal.
// Without it a failing test would show the raw bytes of the struct, which are pointers, instead of
// the label.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.label;
}

// Adds nothing to the googletest base but the type of the parameter. The plain TEST cases further
// down share the name Refused without using this class; the parameterized ones are listed under
// Inputs/Refused.
class Refused : public testing::TestWithParam<Refusal> {};

// Each row gets a fresh folder, so what one setup makes cannot reach another row. The order is
// fixed: sample tree, setup, one run of the builder, then the checks on its status, its message
// and what lies in the folder.
TEST_P(Refused, WithItsMessageAndNoOutput) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    // The path of the builder is assigned in front of the setup, so that a row can build a file
    // first, as ProgramAlreadyBuilt does with $MAKE. With an empty setup only the assignment is
    // left, which succeeds.
    ShellRun setup = Shell(folder.path(),
                           WithSource("MAKE=" + Quoted(TARVEL_SFX_MAKE) + "; " + GetParam().setup));
    // Stops the row here when a tool such as 7z or zip is missing or fails. Otherwise the builder
    // would refuse a missing in.zip, and the failure would point at the wrong cause.
    ASSERT_EQ(setup.exitCode, 0) << setup.err;
    ShellRun built = RunBuilder(folder.path(), GetParam().arguments);
    // Status 1 means a refused input. A usage error has a status of its own, 2, so a mistyped
    // option in a row fails here.
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find(GetParam().message), std::string::npos) << built.err;
    // Exactly one line break: an empty output fails, and so does a warning printed beside the
    // refusal.
    EXPECT_EQ(std::count(built.err.begin(), built.err.end(), '\n'), 1) << "one line: " << built.err;
    EXPECT_FALSE(Exists(folder / "out.sfx"));
    // The mark may stand anywhere in a name, so a setup must not make files whose names hold
    // ".tmp-".
    for (const std::string& name : Listing(folder.path()))
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "left behind: " << name;
}

// Names each test after its row, for example Inputs/Refused.WithItsMessageAndNoOutput/NotAZip.
// Without the function at the end the tests would be numbered, and a new row in the middle would
// renumber those after it.
INSTANTIATE_TEST_SUITE_P(Inputs, Refused, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.label);
                         });

// Names are measured by the target's limits: a path far past MAX_PATH is taken for Windows, whose
// program writes long paths; a component is counted in bytes for Linux and in UTF-16 units for
// Windows. A command that names a file of the archive gets no Linux warning for Windows.
TEST(Refused, NamesAreMeasuredByTheTargetsLimits) {
    // The Windows program is looked for in the builder's own folder: /b/tarvel-sfx-make gives
    // /b/tarvel-sfx.exe. The path must hold a slash, since otherwise rfind finds nothing and
    // substr keeps the whole string.
    std::string windowsProgram = std::string(TARVEL_SFX_MAKE);
    windowsProgram = windowsProgram.substr(0, windowsProgram.rfind('/')) + "/tarvel-sfx.exe";
    // The skip leaves the function at once, so the Linux checks further down are not run either.
    if (!Exists(windowsProgram))
        GTEST_SKIP() << "tarvel-sfx.exe was not built (it needs x86_64-w64-mingw32-g++, which "
                        "tools/install-deps installs; the sanitizer build leaves it out)";
    TempFolder folder;
    std::string deep = "tree";
    // Six components of 50 letters, each with its slash, make 306 characters after "tree". The
    // entry name, without the first slash and with "/x.txt", is 305 + 6 = 311 characters long,
    // past the 260 of MAX_PATH, while each component stays far below 255.
    for (int i = 0; i < 6; ++i)
        deep += "/" + std::string(50, 'd');
    ASSERT_EQ(Shell(folder.path(), "mkdir -p " + deep + " && echo x > " + deep +
                                       "/x.txt && "
                                       "echo y > tree/install.exe")
                  .exitCode,
              0);
    ShellRun windows = RunBuilder(folder.path(), "--target windows windows.exe tree");
    EXPECT_EQ(windows.exitCode, 0) << windows.err;
    // Removes only the deep folders. tree/install.exe has to stay, because the last build of this
    // test names it as its command.
    ASSERT_EQ(Shell(folder.path(), "rm -r tree/d*").exitCode, 0);

    // No file system here holds such names: the archive is written directly.
    std::string wide;
    // The letter takes two bytes in UTF-8 but one UTF-16 unit, so one and the same name is over
    // 255 by the Linux measure (400) and under it by the Windows measure (200).
    for (int i = 0; i < 200; ++i)
        wide += "\u00e9"; // 200 characters, 400 bytes
    // Writes over wide.zip on each call, so a build sees the name given last, and the call must
    // come before the build it is meant for.
    auto archive = [&](const std::string& name) {
        ZipWriter writer;
        writer.Add({.name = name, .data = "z"});
        WriteFile(folder / "wide.zip", writer.Finish());
    };
    archive(wide);
    // No --target is given, and the refusal shows that Linux limits then apply.
    ShellRun linux = RunBuilder(folder.path(), "linux.sfx wide.zip");
    EXPECT_EQ(linux.exitCode, 1);
    EXPECT_NE(linux.err.find("has a component of 400 bytes in its name, too long for Linux"),
              std::string::npos)
        << linux.err;
    // windows.exe is there from the first build. It may be replaced without -f because it is
    // itself a self-extracting file.
    windows = RunBuilder(folder.path(), "--target windows windows.exe wide.zip");
    EXPECT_EQ(windows.exitCode, 0) << windows.err;
    // 200 + 56 = 256 units, one more than Windows allows. The "d/" in front does not count, as
    // each component is measured by itself.
    archive("d/" + wide + std::string(56, 'x'));
    windows = RunBuilder(folder.path(), "--target windows windows.exe wide.zip");
    EXPECT_EQ(windows.exitCode, 1);
    EXPECT_NE(windows.err.find("has a component of 256 characters in its name, too long for "
                               "Windows, whose file names hold at most 255 (1 too many)"),
              std::string::npos)
        << windows.err;

    ShellRun command =
        RunBuilder(folder.path(), "--target windows -c install.exe windows.exe tree");
    EXPECT_EQ(command.exitCode, 0) << command.err;
    // The exit status alone would not show a warning, since a build that only warns still ends
    // with 0. The empty output is the real check.
    EXPECT_EQ(command.err, "");
}

// For Windows, each name that Windows cannot hold is named in a warning with the name it is
// written under, and two names that make one file there are refused, naming both; for Linux,
// whose program writes names as they stand, only a pair that differs in case is warned about.
TEST(Refused, NamesThatWindowsCannotTellApartOrHold) {
    std::string windowsProgram = std::string(TARVEL_SFX_MAKE);
    windowsProgram = windowsProgram.substr(0, windowsProgram.rfind('/')) + "/tarvel-sfx.exe";
    if (!Exists(windowsProgram))
        GTEST_SKIP() << "tarvel-sfx.exe was not built (it needs x86_64-w64-mingw32-g++, which "
                        "tools/install-deps installs; the sanitizer build leaves it out)";
    TempFolder folder;
    // AUX is a device name on Windows even with an extension, and * may not stand in a file name
    // there. notes.txt is the counterpart that needs no mending.
    ASSERT_EQ(Shell(folder.path(), "mkdir -p tree/src && echo x > tree/src/aux.c && "
                                   "echo y > 'tree/star*.txt' && echo z > tree/notes.txt")
                  .exitCode,
              0);
    ShellRun mended = RunBuilder(folder.path(), "--target windows windows.exe tree");
    EXPECT_EQ(mended.exitCode, 0) << mended.err;
    // Compares the whole output, so it also fixes the order of the warnings and fails on one about
    // notes.txt.
    EXPECT_EQ(mended.err,
              "tarvel-sfx-make: warning: entry \"src/aux.c\" has a name that Windows cannot hold; "
              "the self-extractor writes it as \"src/_aux.c\"\n"
              "tarvel-sfx-make: warning: entry \"star*.txt\" has a name that Windows cannot hold; "
              "the self-extractor writes it as \"star_.txt\"\n");
    ShellRun linux = RunBuilder(folder.path(), "linux.sfx tree");
    EXPECT_EQ(linux.exitCode, 0) << linux.err;
    EXPECT_EQ(linux.err, "");

    // Two files put side by side in tree/, and what each target says of them. The second pair
    // collides only after both steps: "Q?.txt" is mended to "Q_.txt", which equals "q_.txt" once
    // case is ignored. On Linux that pair gets no warning, because ? and _ differ in more than
    // case.
    struct Case {
        const char* first;
        const char* second;
        const char* windows;
        const char* linux; // the warning, or null for none
    } cases[] = {
        {"notes.txt", "Notes.TXT",
         "entries \"Notes.TXT\" and \"notes.txt\" make one file on Windows, whose names do not "
         "tell upper from lower case; the one would overwrite the other",
         "warning: entries \"Notes.TXT\" and \"notes.txt\" differ only in case"},
        {"q_.txt", "Q?.txt",
         "entries \"Q?.txt\" and \"q_.txt\" make one file on Windows, \"q_.txt\", once their "
         "names are mended",
         nullptr},
    };
    for (const Case& c : cases) {
        // The tree is made anew so that the pair is alone in it. Quoted keeps the shell from
        // treating the ? as a pattern. The file system under the folder must tell upper from lower
        // case, or the second file would overwrite the first.
        ASSERT_EQ(Shell(folder.path(), "rm -rf tree && mkdir tree && echo z > " +
                                           Quoted(std::string("tree/") + c.first) +
                                           " && echo w > " +
                                           Quoted(std::string("tree/") + c.second))
                      .exitCode,
                  0);
        ShellRun windows = RunBuilder(folder.path(), "--target windows windows.exe tree");
        EXPECT_EQ(windows.exitCode, 1) << c.second;
        EXPECT_NE(windows.err.find(c.windows), std::string::npos) << windows.err;
        linux = RunBuilder(folder.path(), "linux.sfx tree");
        // A pair that differs in case is only warned about here, so the build still succeeds.
        EXPECT_EQ(linux.exitCode, 0) << linux.err;
        // Null must be handled apart: it asks for no output at all, and find may not be given a
        // null pointer.
        if (c.linux == nullptr)
            EXPECT_EQ(linux.err, "") << c.second;
        else
            EXPECT_NE(linux.err.find(c.linux), std::string::npos) << linux.err;
    }
}

// The bytes are read back after the failed build, so an output that was emptied, cut or replaced
// would show.
TEST(Refused, AFailedBuildLeavesTheOlderOutputAlone) {
    TempFolder folder;
    WriteFile(folder / "out.sfx", "older output");
    WriteFile(folder / "in.zip", "no zip");
    ShellRun built = RunBuilder(folder.path(), "out.sfx in.zip");
    EXPECT_EQ(built.exitCode, 1);
    auto kept = ReadBytes(folder / "out.sfx");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "older output");
}

// Each case names as output a file that is in use as an input, a program, a message or part of a
// zipped folder. The cases share one folder, which works because a refused build changes nothing
// in it.
TEST(Refused, TheOutputNeverReplacesOneOfItsInputs) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    ASSERT_EQ(Shell(folder.path(), "cd tree && zip -qr ../in.zip *").exitCode, 0);
    // The program is copied so that the -p case puts only a copy at risk. The hard link gives
    // in.zip a second name, so comparing the paths as text would not find that both are one file.
    ASSERT_EQ(
        Shell(folder.path(), "cp " + Quoted(TARVEL_SFX_PROGRAM) + " prog && ln in.zip link.zip")
            .exitCode,
        0);
    WriteFile(folder / "message.txt", "hello");
    const struct {
        const char* arguments;
        // The file whose bytes are compared before and after the build. For link.zip it is in.zip,
        // the name under which the same file is the input.
        const char* replaced;
        const char* message;
    } cases[] = {
        {"in.zip in.zip", "in.zip", "is also an input"},
        {"link.zip in.zip", "in.zip", "is also an input"}, // the same file under another name
        {"-p prog prog tree", "prog", "is also an input"},
        {"-M message.txt message.txt tree", "message.txt", "is also an input"},
        // Inside a folder that is zipped, the output is left out of the inputs; the file there is
        // still no self-extracting file.
        {"tree/zero.txt tree", "tree/zero.txt", "exists and is not a self-extracting file"},
    };
    for (const auto& c : cases) {
        // Must be read before the build runs, as it is the only record of the bytes the file held.
        auto before = ReadBytes(folder / c.replaced);
        ShellRun built = RunBuilder(folder.path(), c.arguments);
        EXPECT_EQ(built.exitCode, 1) << c.arguments;
        EXPECT_NE(built.err.find(c.message), std::string::npos) << c.arguments << ": " << built.err;
        EXPECT_EQ(ReadBytes(folder / c.replaced), before) << c.arguments;
    }
}

} // namespace
