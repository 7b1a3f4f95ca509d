// What the builder prints shows names as text, never as terminal controls; --list and --test take
// several files, --test -q says only its exit status, and a file that cannot be listed whole ends
// --list with status 1.
#include <algorithm>

#include <gtest/gtest.h>

#include "builder_support.h"

using namespace builder_test;

namespace {

// A name that would colour the terminal red, split the line and hide what follows it.
constexpr char kHostileName[] = "esc\033[31mred\nline\xe2\x80\xae"
                                "txt";
constexpr char kShown[] = "esc\\x1b[31mred\\nline\\u202etxt";

// True if text holds a control byte other than newline, or the raw U+202E. Newlines pass because
// the output consists of lines; one that leaked out of a name is caught by searching for kShown or
// by counting lines. A tab counts as a control.
bool HasRawControl(const std::string& text) {
    for (size_t at = 0; at < text.size(); ++at) {
        // Where char is signed, a byte such as 0xE2 would be negative and pass for a control below
        // 0x20; the cast prevents that.
        auto c = static_cast<unsigned char>(text[at]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
        // Near the end compare takes just the bytes that are left, which then do not match, so
        // nothing is read past the end.
        if (text.compare(at, 3, "\xe2\x80\xae") == 0) return true;
    }
    return false;
}

// The name is met in the build's warning, in a listing and, once the entry is damaged, in a test
// report.
TEST(Printing, NamesAreEscapedInWarningsListingsAndTests) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    // Written directly rather than through a shell, so the name needs no quoting.
    WriteFile(folder / (std::string("tree/") + kHostileName), "hostile\n");
    ShellRun built = RunBuilder(folder.path(), "out.sfx tree");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    ShellRun list = RunBuilder(folder.path(), "--list out.sfx");
    ShellRun test = RunBuilder(folder.path(), "--test out.sfx");
    for (const ShellRun* run : {&built, &list}) {
        EXPECT_FALSE(HasRawControl(run->out + run->err)) << run->out << run->err;
        EXPECT_NE((run->out + run->err).find(kShown), std::string::npos) << run->out << run->err;
    }
    EXPECT_EQ(test.exitCode, 0) << test.out;
    // A passing --test is not required to print the name, so just the absence of raw controls is
    // checked here.
    EXPECT_FALSE(HasRawControl(test.out));

    // Damage that names the entry in --test's report.
    std::vector<uint8_t> bytes = ReadBytes(folder / "out.sfx");
    // Finds the entry's content, which must lie in the file uncompressed for this to work. The
    // entry's own name does not contain the word.
    size_t at = std::string(bytes.begin(), bytes.end()).find("hostile\n");
    ASSERT_NE(at, std::string::npos);
    // Flips the lowest bit, turning the h into an i. Sizes and offsets stay right, so the CRC-32
    // is what gives the damage away.
    bytes[at] ^= 1;
    WriteFile(folder / "bad.sfx", bytes);
    ShellRun bad = RunBuilder(folder.path(), "--test bad.sfx");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.out.find(std::string("FAILED  entry \"") + kShown + "\": CRC-32"),
              std::string::npos)
        << bad.out;
    EXPECT_FALSE(HasRawControl(bad.out));
}

TEST(Printing, ErrorsShowTheNameEscaped) {
    TempFolder folder;
    // No such file exists in the folder, so the name ends up in an error. Single quotes carry it
    // through the shell unchanged, as it holds none itself.
    ShellRun refused = RunBuilder(folder.path(), std::string("out.sfx '") + kHostileName + "'");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(std::string(kShown) + ": cannot read"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(HasRawControl(refused.err));
    // The one newline is the message's own; the name's newline printed raw would make it two.
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
}

TEST(Printing, ListAndTestTakeSeveralFiles) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    ASSERT_EQ(RunBuilder(folder.path(), "one.sfx tree").exitCode, 0);
    ASSERT_EQ(RunBuilder(folder.path(), "two.sfx tree/docs").exitCode, 0);
    std::vector<uint8_t> cut = ReadBytes(folder / "one.sfx");
    // The ZIP end record closes the file and takes 22 bytes when it has no comment, so cutting 100
    // removes it together with the tail of the central directory.
    cut.resize(cut.size() - 100);
    WriteFile(folder / "cut.sfx", cut);

    ShellRun list = RunBuilder(folder.path(), "--list one.sfx two.sfx");
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("one.sfx: self-extracting file"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("two.sfx: self-extracting file"), std::string::npos) << list.out;
    // The damaged file stands in the middle, to show that it decides the exit status without
    // ending the run.
    ShellRun damaged = RunBuilder(folder.path(), "--list one.sfx cut.sfx two.sfx");
    EXPECT_EQ(damaged.exitCode, 1) << "a file that cannot be listed whole";
    EXPECT_NE(damaged.out.find("two.sfx: self-extracting file"), std::string::npos)
        << "the files after it are still listed: " << damaged.out;

    // The same files with and without -q: the status must not depend on it, while printed says
    // whether standard output may hold anything.
    const struct {
        const char* arguments;
        int exitCode;
        bool printed;
    } tests[] = {
        {"--test one.sfx two.sfx", 0, true},     {"--test -q one.sfx two.sfx", 0, false},
        {"--test -q one.sfx cut.sfx", 1, false}, {"--quiet --test cut.sfx", 1, false},
        {"--test one.sfx cut.sfx", 1, true},
    };
    for (const auto& t : tests) {
        ShellRun run = RunBuilder(folder.path(), t.arguments);
        EXPECT_EQ(run.exitCode, t.exitCode) << t.arguments << "\n" << run.out;
        EXPECT_EQ(!run.out.empty(), t.printed) << t.arguments << "\n" << run.out;
    }
}

// Counts take the noun that fits them: one entry, one problem.
TEST(Printing, OneOfAThingIsSingular) {
    TempFolder folder;
    // These are 22 characters with the newline. The listing expects 22 bytes and 22 packed, so the
    // entry is stored without compression, and its text can be found in the file further down.
    WriteFile(folder / "only.txt", "stored as it is, once\n");
    ASSERT_EQ(RunBuilder(folder.path(), "one.sfx only.txt").exitCode, 0);
    ShellRun list = RunBuilder(folder.path(), "--list one.sfx");
    EXPECT_NE(list.out.find("\n1 entry, 22 bytes, 22 packed\n"), std::string::npos) << list.out;
    ShellRun test = RunBuilder(folder.path(), "--test one.sfx");
    EXPECT_NE(test.out.find("ok      1 entry decoded, every CRC-32 matches\n"), std::string::npos)
        << test.out;
    std::vector<uint8_t> bytes = ReadBytes(folder / "one.sfx");
    std::string text = "it is, once";
    // The last one is the entry's stored data (its local header comes first, its central one
    // holds the name only): its CRC-32 no longer matches.
    auto at = std::find_end(bytes.begin(), bytes.end(), text.begin(), text.end());
    ASSERT_NE(at, bytes.end());
    *at ^= 0x20;
    WriteFile(folder / "one.sfx", bytes);
    test = RunBuilder(folder.path(), "--test one.sfx");
    EXPECT_EQ(test.exitCode, 1);
    EXPECT_NE(test.out.find("\n1 problem found\n"), std::string::npos) << test.out;
}

// Opening a FIFO to read blocks until something writes to it, and nothing does here. If the
// builder tried, timeout would stop it after 20 seconds and exit with 124, which the check for
// status 1 tells apart from a refusal.
TEST(Printing, AMessageFileMustBeARegularFile) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    ASSERT_EQ(Shell(folder.path(), "mkfifo message").exitCode, 0);
    ShellRun refused =
        Shell(folder.path(), "timeout 20 " + Quoted(TARVEL_SFX_MAKE) + " -M message out.sfx tree");
    EXPECT_EQ(refused.exitCode, 1) << "refused at once, not blocked on the FIFO";
    EXPECT_NE(refused.err.find("message: is not a regular file"), std::string::npos) << refused.err;
}

} // namespace
