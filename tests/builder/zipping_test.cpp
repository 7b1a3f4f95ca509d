// Files and folders zipped by the builder itself: names relative to each given folder with '/',
// an entry for every folder, DEFLATE where it makes the entry smaller and stored where it does
// not, MS-DOS dates in local time, the UTF-8 flag only for names that are not plain ASCII; the
// same whether a file is compressed whole or streamed.
#include <map>

#include <gtest/gtest.h>

#include "builder_support.h"
#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/sfx_builder.h"
#include "tools/sfxmake/sfx_inspect.h"
#include "tools/sfxmake/sfx_test.h"

using namespace builder_test;

namespace {

constexpr uint16_t kUtf8Flag = 1 << 11;

// Keys the archive's entries by name, so a later entry of the same name would replace an earlier
// one. A problem met while walking the archive is only an EXPECT, since gtest's ASSERT macros need
// a function that returns void; the test then goes on with the entries that were found.
std::map<std::string, sfxmake::ArchiveEntry> EntriesOf(const std::string& path) {
    sfxmake::InputFile file(path);
    sfxmake::Inspection inspection = sfxmake::Inspect(file);
    EXPECT_EQ(inspection.walkProblem, "");
    std::map<std::string, sfxmake::ArchiveEntry> entries;
    for (const auto& walked : inspection.entries)
        entries[walked.entry.name] = walked.entry;
    return entries;
}

// Checks what both ways of compressing must give for the sample tree and one loose file.
void ExpectSampleEntries(const std::map<std::string, sfxmake::ArchiveEntry>& entries) {
    // The map hands names over in byte order, so the expected list must be sorted the same way: a
    // folder such as "docs/" comes before what it holds, and "grüße.txt" falls between "empty/"
    // and "loose.txt" by its first letter.
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"bin/", "bin/noise.bin", "docs/", "docs/deep/",
                                               "docs/deep/note.txt", "docs/readme.txt", "empty/",
                                               "grüße.txt", "loose.txt", "zero.txt"}));
    for (const auto& [name, entry] : entries) {
        // Compares two truth values, so it fails both when the non-ASCII name lacks the flag and
        // when a plain ASCII name carries it.
        EXPECT_EQ((entry.flags & kUtf8Flag) != 0, name == "grüße.txt") << name;
        if (entry.IsFolder()) {
            EXPECT_EQ(entry.method, 0) << name;
            EXPECT_EQ(entry.compressedSize, 0u) << name;
        }
    }
    EXPECT_EQ(entries.at("docs/readme.txt").method, 8);
    // Integer division rounds the bound down, which makes it slightly stricter: for 1003 bytes the
    // entry must be packed below 250.
    EXPECT_LT(entries.at("docs/readme.txt").compressedSize,
              entries.at("docs/readme.txt").uncompressedSize / 4);
    EXPECT_EQ(entries.at("bin/noise.bin").method, 0) << "random bytes do not compress";
    // A stored entry is as long as its file, so this also pins the sample's size of 20000 bytes.
    EXPECT_EQ(entries.at("bin/noise.bin").compressedSize, 20000u);
    // Even an empty DEFLATE stream takes a byte or more, so for an empty file stored is the
    // smaller choice.
    EXPECT_EQ(entries.at("zero.txt").method, 0);
    EXPECT_EQ(entries.at("zero.txt").uncompressedSize, 0u);
}

TEST(Zipping, FolderContentsAndLooseFiles) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    WriteFile(folder / "loose.txt", "a file given by itself\n");
    // Local times: 2021-03-04 05:06:08, and one before 1980, which MS-DOS dates cannot hold.
    ASSERT_EQ(Shell(folder.path(), "touch -d '2021-03-04 05:06:08' tree/docs/readme.txt && "
                                   "touch -d '1975-06-01 12:00:00' tree/zero.txt")
                  .exitCode,
              0);
    ShellRun built = RunBuilder(folder.path(), "out.sfx tree loose.txt");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    auto entries = EntriesOf(folder / "out.sfx");
    ExpectSampleEntries(entries);
    // An MS-DOS date keeps the years since 1980 from bit 9 up, the month from bit 5 and the day
    // below. Shifts bind tighter than |, so this is 41 * 512 + 3 * 32 + 4 = 21092.
    EXPECT_EQ(entries.at("docs/readme.txt").modDate, (2021 - 1980) << 9 | 3 << 5 | 4);
    // Seconds are kept halved, so only even ones survive. The 8 seconds chosen here are stored as
    // 4 and come back as 8, which the comparison of modification times after unzipping relies on.
    EXPECT_EQ(entries.at("docs/readme.txt").modTime, 5 << 11 | 6 << 5 | 8 / 2);
    EXPECT_EQ(entries.at("zero.txt").modDate, 1 << 5 | 1) << "clamped to 1980-01-01";

    // Other tools read the same names, times and bytes.
    ShellRun unpacked = Shell(
        folder.path(),
        "unzip -q out.sfx -d unpacked && diff -r tree/docs unpacked/docs && "
        "cmp loose.txt unpacked/loose.txt && "
        "[ \"$(stat -c %Y tree/docs/readme.txt)\" = \"$(stat -c %Y unpacked/docs/readme.txt)\" ]");
    // The commands are joined by &&, so exit code 0 means that unpacking, both content comparisons
    // and the time comparison all succeeded; the first failure skips the rest.
    EXPECT_EQ(unpacked.exitCode, 0) << unpacked.out << unpacked.err;
}

TEST(Zipping, TheLevelTradesSpeedForSize) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    ASSERT_EQ(RunBuilder(folder.path(), "--level 1 fast.sfx tree").exitCode, 0);
    ASSERT_EQ(RunBuilder(folder.path(), "-L 12 small.sfx tree").exitCode, 0);
    // The size of one compressible entry is compared, not that of the whole file, so the program's
    // bytes and the stored entries play no part.
    uint32_t fast = EntriesOf(folder / "fast.sfx").at("docs/readme.txt").compressedSize;
    uint32_t small = EntriesOf(folder / "small.sfx").at("docs/readme.txt").compressedSize;
    EXPECT_LT(small, fast);
    // A smaller entry proves nothing unless it still decodes, so both archives also go through the
    // builder's own test.
    EXPECT_EQ(RunBuilder(folder.path(), "--test fast.sfx").exitCode, 0);
    EXPECT_EQ(RunBuilder(folder.path(), "--test small.sfx").exitCode, 0);
}

TEST(Zipping, LinksAreFollowed) {
    TempFolder folder;
    WriteFile(folder / "outside.txt", "reached through a link\n");
    // A link's target is resolved from the folder that holds the link: ../outside.txt leads out of
    // tree, and real is the folder next to linked.
    ASSERT_EQ(Shell(folder.path(), "mkdir -p tree/real && echo inner > tree/real/inner.txt && "
                                   "ln -s ../outside.txt tree/link.txt && ln -s real tree/linked")
                  .exitCode,
              0);
    ASSERT_EQ(RunBuilder(folder.path(), "out.sfx tree").exitCode, 0);
    auto entries = EntriesOf(folder / "out.sfx");
    // The file must appear under the link's name, which shows that a link to a folder is walked
    // like a folder.
    EXPECT_EQ(entries.count("linked/inner.txt"), 1u);
    ShellRun link = Shell(folder.path(), "unzip -p out.sfx link.txt");
    // Had the link itself been archived, its entry would hold the target path "../outside.txt"
    // instead of the file's text.
    EXPECT_EQ(link.out, "reached through a link\n");
}

TEST(Zipping, AFolderWhoseNameEndsInZipIsZipped) {
    TempFolder folder;
    MakeSampleTree(folder / "tree.zip");
    ShellRun built = RunBuilder(folder.path(), "out.sfx tree.zip");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // Names are relative to the given folder, so the entry is docs/readme.txt without tree.zip/ in
    // front.
    EXPECT_EQ(EntriesOf(folder / "out.sfx").count("docs/readme.txt"), 1u);
}

// A name is marked as UTF-8 only when it is UTF-8 by the strictest reading: Python's zipfile and
// bsdtar refuse a whole archive over one false mark.
TEST(Zipping, OnlyNamesThatAreUtf8AreMarkedSo) {
    TempFolder folder;
    const struct {
        const char* name;
        bool marked;
    } names[] = {
        {"caf\xc3\xa9", true},           // é
        {"top\xf4\x8f\xbf\xbf", true},   // U+10FFFF, the last character
        {"latin\xe9", false},            // ISO 8859-1, cut short
        {"over\xc0\xaf", false},         // '/' in two bytes
        {"over\xe0\x80\xaf", false},     // and in three
        {"half\xed\xa0\x80", false},     // a surrogate
        {"past\xf4\x90\x80\x80", false}, // U+110000
    };
    std::string setup = "mkdir tree";
    for (const auto& n : names)
        setup += " && echo x > " + Quoted(std::string("tree/") + n.name);
    ASSERT_EQ(Shell(folder.path(), setup).exitCode, 0);
    ShellRun built = RunBuilder(folder.path(), "out.sfx tree");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(std::count(built.err.begin(), built.err.end(), '\n'), 5) << built.err;
    auto entries = EntriesOf(folder / "out.sfx");
    for (const auto& n : names) {
        ASSERT_EQ(entries.count(n.name), 1u) << n.name;
        EXPECT_EQ((entries.at(n.name).flags & kUtf8Flag) != 0, n.marked) << n.name;
    }
    ShellRun python = Shell(folder.path(), "python3 -c \"import zipfile; "
                                           "print(len(zipfile.ZipFile('out.sfx').namelist()))\"");
    EXPECT_EQ(python.out, "7\n") << python.err;
    ShellRun bsdtar = Shell(folder.path(), "bsdtar -tf out.sfx >/dev/null");
    EXPECT_EQ(bsdtar.exitCode, 0) << bsdtar.err;
}

// The output written into a folder that is zipped is never one of its own entries: the second
// build is the first one's twin.
TEST(Zipping, TheOutputIsLeftOutOfTheFolderItIsWrittenTo) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    const struct {
        const char* in;
        const char* arguments;
        const char* output; // its name in tree/
    } cases[] = {{"", "tree/out.sfx tree", "out.sfx"}, {"tree", "again.sfx .", "again.sfx"}};
    for (const auto& c : cases)
        for (int build = 1; build <= 2; ++build) {
            ShellRun built = RunBuilder(folder / c.in, c.arguments);
            ASSERT_EQ(built.exitCode, 0) << c.arguments << ", build " << build << ": " << built.err;
            auto entries = EntriesOf(folder / (std::string("tree/") + c.output));
            EXPECT_EQ(entries.count(c.output), 0u) << c.arguments << ", build " << build;
            EXPECT_EQ(entries.count("docs/readme.txt"), 1u);
        }
}

TEST(Zipping, StreamedFilesAndEntriesGiveTheSameArchive) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    WriteFile(folder / "loose.txt", "a file given by itself\n");
    sfxmake::BuildSettings settings;
    settings.program = TARVEL_SFX_PROGRAM;
    settings.output = folder / "out.sfx";
    settings.inputs = {folder / "tree", folder / "loose.txt"};
    // Both paths are used in this one build: noise.bin with its 20000 bytes is over the limit,
    // loose.txt with its 23 bytes is under it.
    settings.compression.wholeFileLimit = 1000; // everything larger goes through the streaming path
    sfxmake::BuildSelfExtractor(settings);
    // Holds the streamed build to the same names, methods and sizes as the build in
    // FolderContentsAndLooseFiles, so a change to the sample tree must suit both tests.
    ExpectSampleEntries(EntriesOf(folder / "out.sfx"));

    ShellRun unzip = Shell(folder.path(), "unzip -tq out.sfx");
    EXPECT_EQ(unzip.exitCode, 0) << unzip.out;
    sfxmake::InputFile file(folder / "out.sfx");
    std::ostringstream report;
    sfxmake::TestOptions streamed;
    streamed.wholeEntryLimit = 1000; // and the test decodes them through its streaming path
    EXPECT_TRUE(sfxmake::TestSelfExtractor(file, sfxmake::Inspect(file), report, streamed))
        << report.str();
}

// Files are compressed in pieces on every thread; large ones in blocks that form one stream. The
// bytes written are the same on one thread and on many.
TEST(Zipping, TheOutputIsTheSameOnOneThreadAndOnMany) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    std::string text;
    // The text ends at the first full row past 5255225 bytes, so its size is no round number. Rows
    // run 0, 7919, 15838 and so on, wrapping at 100003: row 13 gives 102947 - 100003 = 2944. About
    // 125000 rows are needed, so i * 7919 stays near 10^9 and within an int; a much larger text
    // would overflow it.
    for (int i = 0; text.size() < (5u << 20) + 12345; ++i)
        text += "row " + std::to_string(i * 7919 % 100003) + " of a large text that compresses\n";
    WriteFile(folder / "tree/large.txt", text);
    // Random bytes differ from run to run, so the file is made once, before the loop, and both
    // builds read the same 3 MiB. That is above the 2 MiB limit set below.
    ASSERT_EQ(Shell(folder.path(), "head -c 3M /dev/urandom > tree/noise.bin").exitCode, 0);
    std::vector<uint8_t> built[2];
    for (unsigned threads : {1u, 8u}) {
        sfxmake::BuildSettings settings;
        settings.program = TARVEL_SFX_PROGRAM;
        settings.output = folder / ("out-" + std::to_string(threads) + ".sfx");
        settings.inputs = {folder / "tree"};
        settings.compression.wholeFileLimit = 2u << 20; // large.txt and noise.bin go in blocks
        settings.compression.threads = threads;
        sfxmake::BuildSelfExtractor(settings);
        // Slot 0 holds the single-threaded build and slot 1 the one with eight threads.
        built[threads == 1 ? 0 : 1] = ReadBytes(settings.output);
    }
    // Two empty results would compare equal, so this must come before the comparison.
    ASSERT_FALSE(built[0].empty());
    EXPECT_TRUE(built[0] == built[1]) << "one thread and eight wrote different files";
    // With both files equal, it is enough to look into one of them.
    auto entries = EntriesOf(folder / "out-8.sfx");
    EXPECT_EQ(entries.at("large.txt").method, 8);
    EXPECT_LT(entries.at("large.txt").compressedSize, text.size() / 3);
    EXPECT_EQ(entries.at("noise.bin").method, 0) << "blocks that do not shrink are stored";
    ShellRun unzip = Shell(folder.path(), "unzip -tq out-8.sfx && unzip -p out-8.sfx large.txt | "
                                          "cmp - tree/large.txt && unzip -p out-8.sfx noise.bin | "
                                          "cmp - tree/noise.bin");
    EXPECT_EQ(unzip.exitCode, 0) << unzip.out << unzip.err;
    EXPECT_EQ(RunBuilder(folder.path(), "--test -q out-8.sfx").exitCode, 0);
}

TEST(Zipping, StreamedTestFindsADamagedEntry) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    ASSERT_EQ(RunBuilder(folder.path(), "out.sfx tree").exitCode, 0);
    std::vector<uint8_t> bytes = ReadBytes(folder / "out.sfx");
    {
        sfxmake::InputFile file(folder / "out.sfx");
        // The loop binds to a member of the temporary Inspection, which keeps the whole object
        // alive until the loop ends. Flipping bits with 0x55 changes the byte whatever its value
        // was; the entry's packed data must be longer than 500 bytes for that byte to be its own.
        for (const auto& walked : sfxmake::Inspect(file).entries)
            if (walked.entry.name == "docs/readme.txt") bytes[walked.dataOffset + 500] ^= 0x55;
    }
    // Only one byte of entry data differs, so the archive's directory still lists every entry and
    // the damage can show only when the data is decoded.
    WriteFile(folder / "bad.sfx", bytes);
    sfxmake::InputFile file(folder / "bad.sfx");
    std::ostringstream report;
    sfxmake::TestOptions streamed;
    streamed.wholeEntryLimit = 1000;
    EXPECT_FALSE(sfxmake::TestSelfExtractor(file, sfxmake::Inspect(file), report, streamed));
    // The report must name the damaged entry, and the search text has two spaces after FAILED, so
    // a change to the report's layout has to be made here too.
    EXPECT_NE(report.str().find("FAILED  entry \"docs/readme.txt\""), std::string::npos)
        << report.str();
}

} // namespace
