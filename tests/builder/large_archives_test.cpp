// Archives past what the 32-bit records hold: an entry of 4.5 GiB with a file behind it, 70,000
// entries, and offsets past 4 GiB. Each becomes a self-extracting file that unzip, 7z, bsdtar and
// Python's zipfile open, that the builder lists and tests, and that the program unpacks.
#include <fcntl.h>
#include <sstream>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "builder_support.h"
#include "support/windows_tests.h"
#include "support/wine_session.h"
#include "support/zip_writer.h"
#include "tools/sfxmake/archive_writer.h"
#include "tools/sfxmake/byte_order.h"
#include "tools/sfxmake/input_file.h"
#include "tools/sfxmake/sfx_inspect.h"
#include "tools/sfxmake/sfx_record.h"

using namespace builder_test;

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;
// 4.5 GiB: past both the 32-bit sizes and the 32-bit offsets.
constexpr uint64_t kLargeSize = 4 * kGiB + kGiB / 2;

uint64_t FreeBytes(const std::string& folder) {
    struct statvfs info;
    return statvfs(folder.c_str(), &info) == 0 ? uint64_t{info.f_bavail} * info.f_frsize : 0;
}

// The file's size and CRC-32, read through once.
std::pair<uint64_t, uint32_t> SizeAndCrc(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return {0, 0};
    std::vector<uint8_t> buffer(8 * kMiB);
    uint64_t size = 0;
    uLong crc = crc32(0, nullptr, 0);
    for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) > 0; size += got)
        crc = crc32_z(crc, buffer.data(), static_cast<size_t>(got));
    close(fd);
    return {size, static_cast<uint32_t>(crc)};
}

// A repeating pattern that compresses to a few megabytes but shows any piece out of place: every
// 64 KiB starts with its own number. Returns its CRC-32.
uint32_t WritePattern(const std::string& path, uint64_t size) {
    constexpr size_t kPiece = 64 * 1024;
    std::vector<uint8_t> buffer(8 * kMiB);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>("tarv"[i % 4]);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << path;
    uLong crc = crc32(0, nullptr, 0);
    uint64_t piece = 0;
    for (uint64_t done = 0; done < size && fd >= 0;) {
        for (size_t at = 0; at < buffer.size(); at += kPiece, ++piece)
            sfxmake::Store32(buffer.data() + at, static_cast<uint32_t>(piece));
        size_t count = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
        EXPECT_EQ(write(fd, buffer.data(), count), static_cast<ssize_t>(count));
        crc = crc32_z(crc, buffer.data(), count);
        done += count;
    }
    if (fd >= 0) close(fd);
    return static_cast<uint32_t>(crc);
}

// Unzip, 7z, bsdtar and Python's zipfile each open the file; the first two also decode and check
// every entry. Python prints each entry's name, size and CRC-32, one a line.
void ExpectEveryToolOpens(const std::string& folder, const std::string& file,
                          const std::string& pythonListing) {
    ShellRun unzip = Shell(folder, "unzip -tq " + Quoted(file));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.out << unzip.err;
    ShellRun sevenZip = Shell(folder, "7z t " + Quoted(file));
    EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.out << sevenZip.err;
    EXPECT_NE(sevenZip.out.find("Everything is Ok"), std::string::npos) << sevenZip.out;
    ShellRun bsdtar = Shell(folder, "bsdtar -tf " + Quoted(file) + " | wc -l");
    EXPECT_EQ(bsdtar.exitCode, 0) << bsdtar.err;
    ShellRun python = Shell(folder, "python3 -c \"import sys, zipfile\n"
                                    "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                    "    print(i.filename, i.file_size, '%08x' % i.CRC)\" " +
                                        Quoted(file));
    EXPECT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(python.out, pythonListing);
    size_t lines = std::count(pythonListing.begin(), pythonListing.end(), '\n');
    EXPECT_EQ(bsdtar.out, std::to_string(lines) + "\n");
}

std::string Hex(uint32_t value) {
    char text[9];
    snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Unzips the file in folder with the Unzip To folder it was built with and returns the
// transcript; with answerNo, the overwrite question is asked and answered No.
std::string Unzip(const Program& program, const std::string& folder, const std::string& count,
                  bool answerNo = false) {
    std::string steps = std::string("wait dialog\n") + (answerNo ? "click 102\n" : "") +
                        "click 1\n" + (answerNo ? "wait box already exists\nanswer No\n" : "") +
                        "wait box " + count + " files unzipped successfully\nanswer OK\nclick 2\n";
    // A loaded two-core machine writes 4.5 GiB in well under four minutes.
    ScriptRun run = RunScript(program, steps, folder, {{"HOME", folder}, {"TEMP", folder}}, 240);
    EXPECT_EQ(run.exitCode, 0) << run.Joined() << run.stderrText;
    ExpectStepsFitted(run);
    return run.Joined();
}

// The same two files stored, through an archive that zip writes with a ZIP64 entry for the large
// one: the entry is taken as it stands, so the file behind it starts past 4 GiB in the output
// too, and its central header and the directory take ZIP64 offsets. Such a file is too large
// for Windows, and a Windows target is warned about (where the Windows program was built).
// Removes the input file once it is zipped, and every file it makes.
void ExpectStoredThroughZip(const std::string& folder) {
    ShellRun zipped = Shell(folder, "cd tree && zip -q -0 ../in.zip large.bin small.txt");
    ASSERT_EQ(zipped.exitCode, 0) << zipped.err;
    ASSERT_EQ(unlink((folder + "/tree/large.bin").c_str()), 0);
    bool windows = access(TARVEL_SFX_EXE, F_OK) == 0;
    ShellRun built =
        RunBuilder(folder, std::string(windows ? "--target windows " : "") + "stored.sfx in.zip");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    ASSERT_EQ(unlink((folder + "/in.zip").c_str()), 0);
    if (windows) {
        EXPECT_NE(built.err.find("Windows starts no program file of 4 GiB"), std::string::npos)
            << built.err;
    }

    sfxmake::InputFile file(folder + "/stored.sfx");
    EXPECT_GT(file.Size(), kLargeSize);
    sfxmake::Inspection inspection = sfxmake::Inspect(file);
    EXPECT_EQ(inspection.walkProblem, "");
    ASSERT_EQ(inspection.central.size(), 2u);
    EXPECT_TRUE(inspection.entries[0].zip64);
    EXPECT_GT(inspection.central[1].localOffset, kLargeSize);
    EXPECT_GT(inspection.zip64EndOffset, kLargeSize);
    EXPECT_EQ(inspection.locatorTarget, inspection.zip64EndOffset);
    EXPECT_EQ(RunBuilder(folder, "--test -q stored.sfx").exitCode, 0);
    ShellRun unzip = Shell(folder, "unzip -tq stored.sfx");
    EXPECT_EQ(unzip.exitCode, 0) << unzip.out << unzip.err;
    EXPECT_EQ(unlink((folder + "/stored.sfx").c_str()), 0);
}

} // namespace

// The one test that writes 4.5 GiB, at most twice at a time: the input file, the same stored in
// a ZIP archive and in a self-extracting file, each removed once used, and then what the program
// unpacks. Compressed, the archive stays small and the file behind the large one starts past
// 4 GiB in the input only; stored, in the output too.
TEST(LargeArchives, AnEntryOf4AndAHalfGiBAndAFileBehindIt) {
    if (!TARVEL_LARGE_FILE_TEST)
        GTEST_SKIP() << "TARVEL_LARGE_FILE_TEST is off in this build; tools/test runs it in the "
                        "plain build, so that CI writes 4.5 GiB once";
    TempFolder folder;
    uint64_t free = FreeBytes(folder.path());
    if (free < 10 * kGiB)
        GTEST_SKIP() << "needs 10 GiB free in " << folder.path().parent_path() << ", "
                     << free / kMiB << " MiB are";
    ASSERT_EQ(mkdir((folder / "tree").c_str(), 0755), 0);
    uint32_t crc = WritePattern(folder / "tree/large.bin", kLargeSize);
    WriteFile(folder / "tree/small.txt", "behind the large one\n");
    ShellRun built =
        RunBuilder(folder.path(), "--folder " + Quoted(folder / "out") + " large.sfx tree");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    ExpectStoredThroughZip(folder.path());
    if (HasFatalFailure()) return;

    sfxmake::InputFile file(folder / "large.sfx");
    EXPECT_LT(file.Size(), 64 * kMiB);
    sfxmake::Inspection inspection = sfxmake::Inspect(file);
    ASSERT_EQ(inspection.entries.size(), 2u);
    EXPECT_TRUE(inspection.entries[0].zip64) << "4.5 GiB takes ZIP64 sizes";
    EXPECT_FALSE(inspection.entries[1].zip64) << "the small file takes none";
    EXPECT_EQ(inspection.zip64EndOffset, 0u) << "nor does the small directory";

    ShellRun listed = RunBuilder(folder.path(), "--list large.sfx");
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("4831838208"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("2 entries, 4831838229 bytes"), std::string::npos) << listed.out;
    ShellRun tested = RunBuilder(folder.path(), "--test large.sfx");
    EXPECT_EQ(tested.exitCode, 0) << tested.out;
    std::string smallCrc = Hex(Crc32("behind the large one\n"));
    ExpectEveryToolOpens(folder.path(), "large.sfx",
                         "large.bin 4831838208 " + Hex(crc) + "\nsmall.txt 21 " + smallCrc + "\n");

    Unzip(Native(folder / "large.sfx"), folder.path(), "2");
    EXPECT_EQ(SizeAndCrc(folder / "out/large.bin"), std::make_pair(kLargeSize, crc));
    EXPECT_EQ(ReadText(folder / "out/small.txt"), "behind the large one\n");
}

// More entries than the end record counts: the ZIP64 end record and its locator carry the count.
TEST(LargeArchives, SeventyThousandEntries) {
    TempFolder folder;
    ShellRun made = Shell(folder.path(), "mkdir many && cd many && seq -f 'f%05g' 0 69999 | "
                                         "xargs touch && echo last > f69999");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ShellRun built =
        RunBuilder(folder.path(), "--folder " + Quoted(folder / "out") + " many.sfx many");
    ASSERT_EQ(built.exitCode, 0) << built.err;

    sfxmake::InputFile file(folder / "many.sfx");
    sfxmake::Inspection inspection = sfxmake::Inspect(file);
    EXPECT_EQ(inspection.entries.size(), 70000u);
    EXPECT_NE(inspection.zip64EndOffset, 0u);
    EXPECT_EQ(inspection.locatorTarget, inspection.zip64EndOffset);
    EXPECT_EQ(inspection.endEntries, 70000u);
    EXPECT_TRUE(inspection.endMarkers) << "the end record's counts hold the marker";
    EXPECT_EQ(inspection.record.endRecordOffset, inspection.endOffset);

    ShellRun listed = RunBuilder(folder.path(), "--list many.sfx | tail -1");
    EXPECT_EQ(listed.out, "70000 entries, 5 bytes, 5 packed\n") << listed.err;
    ShellRun tested = RunBuilder(folder.path(), "--test many.sfx");
    EXPECT_EQ(tested.exitCode, 0) << tested.out;
    for (const char* count : {
             "unzip -Z1 many.sfx | wc -l",
             "bsdtar -tf many.sfx | wc -l",
             "python3 -c \"import zipfile; print(len(zipfile.ZipFile('many.sfx').infolist()))\"",
             "7z l many.sfx | tail -1 | grep -o '[0-9]* files'",
         }) {
        ShellRun counted = Shell(folder.path(), count);
        EXPECT_EQ(counted.exitCode, 0) << count << "\n" << counted.err;
        EXPECT_EQ(counted.out.substr(0, 5), "70000") << count;
    }
    ShellRun unzipTest = Shell(folder.path(), "unzip -tq many.sfx");
    EXPECT_EQ(unzipTest.exitCode, 0) << unzipTest.out;

    std::string transcript = Unzip(Native(folder / "many.sfx"), folder.path(), "70000");
    EXPECT_NE(transcript.find("70000 files unzipped successfully"), std::string::npos);
    EXPECT_EQ(ReadText(folder / "out/f69999"), "last\n");
    EXPECT_EQ(Listing(folder / "out").size(), 70000u);
}

namespace {

// The CRC-32 of count zero bytes.
uint32_t ZerosCrc(uint64_t count) {
    static const std::vector<uint8_t> zeros(kMiB);
    uLong piece = crc32_z(0, zeros.data(), zeros.size());
    uLong crc = crc32(0, nullptr, 0);
    for (; count >= kMiB; count -= kMiB)
        crc = crc32_combine(crc, piece, static_cast<z_off_t>(kMiB));
    return static_cast<uint32_t>(crc32_z(crc, zeros.data(), static_cast<size_t>(count)));
}

void WriteAt(int fd, uint64_t offset, const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
}

// A self-extracting file of more than 4.5 GiB that takes a few kilobytes on disk: the program and
// record of a small file the builder made for program, and behind them an archive laid out with
// the builder's own records, whose first entry holds 4.5 GiB of zero bytes, stored, as a hole in
// the file. The second entry, its central header, the directory and the end record all lie past
// 4 GiB. The record is sealed as the builder seals it.
std::string MakeSparseFile(const std::string& folder, const std::string& program,
                           const std::string& unzipTo) {
    WriteFile(folder + "/seed.txt", "seed\n");
    ShellRun built = RunBuilder(folder, "-q --program " + Quoted(program) + " --folder " +
                                            Quoted(unzipTo) + " seed.sfx seed.txt");
    EXPECT_EQ(built.exitCode, 0) << built.err;
    sfxmake::InputFile seed(folder + "/seed.sfx");
    sfxmake::Inspection inspection = sfxmake::Inspect(seed);
    std::vector<uint8_t> region(inspection.record.zipStart);
    seed.ReadAt(0, region.data(), region.size());

    sfxmake::ArchiveEntry zeros;
    zeros.name = "zeros.bin";
    zeros.uncompressedSize = zeros.compressedSize = kLargeSize;
    zeros.crc32 = ZerosCrc(kLargeSize);
    sfxmake::ArchiveEntry behind;
    behind.name = "behind.txt";
    const std::string text = "behind the hole\n";
    behind.uncompressedSize = behind.compressedSize = text.size();
    behind.crc32 = Crc32(text);

    std::string path = folder + "/sparse.sfx";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
    EXPECT_GE(fd, 0);
    uint64_t at = region.size();
    std::vector<uint8_t> first = sfxmake::LocalHeaderBytes(zeros, true);
    WriteAt(fd, at, first);
    uint64_t second = at + first.size() + kLargeSize;
    std::vector<uint8_t> records = sfxmake::LocalHeaderBytes(behind, false);
    records.insert(records.end(), text.begin(), text.end());
    uint64_t centralStart = second + records.size();
    std::vector<uint8_t> central = sfxmake::CentralHeaderBytes(zeros, at);
    std::vector<uint8_t> more = sfxmake::CentralHeaderBytes(behind, second);
    central.insert(central.end(), more.begin(), more.end());
    std::vector<uint8_t> end = sfxmake::EndRecordsBytes(2, centralStart, central.size(), "");
    records.insert(records.end(), central.begin(), central.end());
    records.insert(records.end(), end.begin(), end.end());
    WriteAt(fd, second, records);

    sfxmake::RecordFields fields = inspection.record;
    uint64_t endRecord = second + records.size() - zip::kEndRecordSize;
    fields.endRecordOffset = static_cast<uint32_t>(endRecord);
    sfxmake::WriteRecord(region.data() + inspection.recordOffset, fields);
    sfxmake::Store32(
        region.data() + inspection.recordOffset + sfx::kHeaderStubCrc,
        sfxmake::CoveredRegionCrc(region.data(), region.size(), inspection.recordOffset));
    WriteAt(fd, 0, region);
    close(fd);
    return path;
}

// The largest share of the archive read that the caption showed during the run; -1 for none.
int LargestPercentShown(const std::string& transcript) {
    int largest = -1;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        const std::string lead = "caption \"";
        if (line.rfind(lead, 0) != 0 || line.find("% - ") == std::string::npos) continue;
        largest = std::max(largest, std::stoi(line.substr(lead.size())));
    }
    return largest;
}

// What the builder (and with otherTools, every other tool) sees in the sparse file, and what the
// program makes of it: the overwrite question for zeros.bin is answered No, so it is passed over
// by seeking 4.5 GiB, and the file behind it is unzipped.
void ExpectSparseFileUnpacks(const std::string& folder, const std::string& path,
                             const Program& program, const std::string& out, bool otherTools) {
    sfxmake::InputFile file(path);
    ASSERT_GT(file.Size(), kLargeSize);
    sfxmake::Inspection inspection = sfxmake::Inspect(file);
    EXPECT_EQ(inspection.walkProblem, "");
    ASSERT_EQ(inspection.central.size(), 2u);
    EXPECT_GT(inspection.central[1].localOffset, kLargeSize) << "a ZIP64 offset";
    EXPECT_GT(inspection.zip64EndOffset, kLargeSize);
    EXPECT_GT(inspection.endOffset, uint64_t{1} << 32);
    ShellRun tested = RunBuilder(folder, "--test " + Quoted(path));
    EXPECT_EQ(tested.exitCode, 0) << tested.out;
    EXPECT_NE(tested.out.find("ok      end record at " + std::to_string(inspection.endOffset)),
              std::string::npos)
        << tested.out;
    if (otherTools)
        ExpectEveryToolOpens(folder, path,
                             "zeros.bin 4831838208 " + Hex(ZerosCrc(kLargeSize)) +
                                 "\nbehind.txt 16 " + Hex(Crc32("behind the hole\n")) + "\n");

    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    WriteFile(out + "/zeros.bin", "older\n");
    std::string transcript = Unzip(program, folder, "1", true);
    // The caption's share counts in 64 bits: behind.txt is read past 4 GiB, almost at the end.
    EXPECT_GE(LargestPercentShown(transcript), 99) << transcript;
    EXPECT_EQ(ReadText(out + "/zeros.bin"), "older\n");
    EXPECT_EQ(ReadText(out + "/behind.txt"), "behind the hole\n");
}

} // namespace

TEST(LargeArchives, OffsetsPast4GiB) {
    TempFolder folder;
    std::string path = MakeSparseFile(folder.path(), TARVEL_SFX_PROGRAM, folder / "out");
    ExpectSparseFileUnpacks(folder.path(), path, Native(path), folder / "out", true);
}

// The same under Wine, which starts a program file of any size; Windows itself starts none of
// 4 GiB or more (README). The records are those of the test above.
TEST(LargeArchives, OffsetsPast4GiBUnderWine) {
    if (access(TARVEL_SFX_EXE, F_OK) != 0) {
        TARVEL_WINDOWS_CANNOT_RUN("tarvel-sfx.exe was not built (it needs x86_64-w64-mingw32-g++, "
                                  "and the sanitizer build leaves it out)");
    }
    std::string missing = WineMissing();
    if (!missing.empty()) {
        TARVEL_WINDOWS_CANNOT_RUN(missing);
    }
    WineSession session;
    ASSERT_TRUE(session.Ready()) << "Wine could not be booted";
    TempFolder folder;
    std::string path = MakeSparseFile(folder.path(), TARVEL_SFX_EXE, WindowsPath(folder / "out"));
    ExpectSparseFileUnpacks(folder.path(), path, session.Windows(path), folder / "out", false);
}
