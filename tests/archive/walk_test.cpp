// The archive walk over archives written record by record: which records it reads, which it
// skips, and how a damaged or truncated archive ends the run.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/little_endian.h"
#include "archive/walk.h"
#include "run_fixture.h"

using namespace fixture;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

const char kInvalidHeader[] = "Invalid ZIP header.  Possible cause: file transfer error.";

Bytes EndRecordOnly(const std::string& comment = "") {
    ZipWriter zip;
    return zip.Finish(comment);
}

Bytes ZipWriterWith(const std::vector<ZipEntry>& entries) {
    ZipWriter zip;
    for (const ZipEntry& entry : entries)
        zip.Add(entry);
    return zip.Finish();
}

} // namespace

TEST(Walk, OnlyAnEndRecordWritesNothing) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    sfx.Open(EndRecordOnly("a comment"));
    EXPECT_EQ(sfx.Run(temp / "out"), 0);
    EXPECT_EQ(sfx::filesUnzipped, 0);
    EXPECT_FALSE(Exists(temp / "out"));
    EXPECT_THAT(sfx.Boxes(), IsEmpty());
}

TEST(Walk, BytesBehindTheEndRecordAreNeverRead) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    ZipWriter zip;
    zip.Add({.name = "a.txt", .data = "alpha"});
    Bytes archive = zip.Finish("comment");
    for (char c : std::string("PK\x03\x04 this would be a broken header"))
        archive.push_back(c);
    sfx.Open(archive);
    EXPECT_EQ(sfx.Run(temp / "out"), 0);
    EXPECT_EQ(ReadText(temp / "out/a.txt"), "alpha");
    EXPECT_THAT(sfx.Boxes(), IsEmpty());
}

// Folder entries are made, empty ones too, and are not counted as files; a folder that exists
// already is used as it is.
TEST(Walk, FolderEntriesAreMadeAndNotCounted) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    ASSERT_EQ(mkdir((temp / "out").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((temp / "out/there").c_str(), 0777), 0);
    ZipWriter zip;
    zip.Add({.name = "empty/"});
    zip.Add({.name = "docs\\"});
    zip.Add({.name = "docs/sub/"});
    zip.Add({.name = "docs/sub/f.txt", .data = "deep", .method = zip::kMethodDeflated});
    zip.Add({.name = "deep/er/est/"});
    zip.Add({.name = "there/"});
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(temp / "out"), 0);
    EXPECT_EQ(sfx::filesUnzipped, 1);
    EXPECT_THAT(ListTree(temp / "out"),
                ElementsAre("deep/", "deep/er/", "deep/er/est/", "docs/", "docs/sub/",
                            "docs/sub/f.txt", "empty/", "there/"));
}

// What stands where a folder entry goes and is no folder is refused, never replaced.
TEST(Walk, AFileInTheWayOfAFolderEntryIsRefused) {
    for (const char* name : {"in-the-way/", "in-the-way/below/"}) {
        SCOPED_TRACE(name);
        TempFolder temp;
        SelfExtractor sfx(temp);
        ASSERT_EQ(mkdir((temp / "out").c_str(), 0777), 0);
        WriteFile(temp / "out/in-the-way", "mine");
        sfx.Open(ZipWriterWith({{.name = name}, {.name = "after.txt", .data = "a"}}));
        EXPECT_EQ(sfx.Run(temp / "out"), 2);
        std::string folder = temp / "out/" + name;
        folder.pop_back();
        EXPECT_THAT(sfx.Boxes(),
                    ElementsAre("Could not create " + folder + " - aborting unzip operation"));
        EXPECT_EQ(ReadText(temp / "out/in-the-way"), "mine");
        EXPECT_FALSE(Exists(temp / "out/after.txt"));
    }
}

// A passed-over entry leaves its data and its descriptor behind by seeking; the walk must land
// on the next header exactly.
TEST(Walk, PassedOverEntriesAreSkippedWithTheirDescriptor) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    ZipWriter zip;
    zip.Add({.name = "a/../../evil.txt",
             .data = Noise(3000, 1),
             .method = zip::kMethodDeflated,
             .flags = zip::kFlagDescriptor,
             .extra = std::string(9, 'x')});
    zip.Add({.name = "", .data = "nameless", .flags = zip::kFlagDescriptor});
    zip.Add({.name = "next.txt", .data = "after", .flags = zip::kFlagDescriptor});
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(temp / "out"), 0);
    EXPECT_EQ(sfx::filesUnzipped, 1);
    EXPECT_THAT(ListTree(temp.path()),
                ElementsAre("out/", "out/next.txt", "self.exe", "transcript.txt"));
    EXPECT_EQ(ReadText(temp / "out/next.txt"), "after");
}

// A stream writer leaves CRC and sizes zero in the local header and puts them in the descriptor
// behind the data, whose end a walk in file order cannot find. Such an entry is refused before
// anything is made for it; one that is empty indeed, its descriptor right behind its header, is
// written.
TEST(Walk, LocalSizesLeftZeroAreRefusedUnlessTheEntryIsEmpty) {
    for (uint16_t method : {zip::kMethodStored, zip::kMethodDeflated}) {
        SCOPED_TRACE(method);
        TempFolder temp;
        SelfExtractor sfx(temp);
        ZipWriter zip;
        zip.Add({.name = "empty.txt", .flags = zip::kFlagDescriptor, .zeroLocalSizes = true});
        zip.Add({.name = "streamed.txt",
                 .data = "these bytes are not a header",
                 .method = method,
                 .flags = zip::kFlagDescriptor,
                 .zeroLocalSizes = true});
        sfx.Open(zip.Finish());
        EXPECT_EQ(sfx.Run(temp / "out"), 2);
        EXPECT_THAT(sfx.Boxes(), ElementsAre(kInvalidHeader));
        EXPECT_EQ(sfx::outputFile, 0);
        EXPECT_THAT(ListTree(temp / "out"), ElementsAre("empty.txt"));
    }
}

TEST(Walk, UnknownSignaturesAreInvalidHeaders) {
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"a data descriptor without bit 3", std::string("PK\x07\x08", 4) + std::string(12, '\0')},
        {"not a record at all", std::string("MZ\x90\x00 stub", 8)},
        {"a signature of the wrong kind", std::string("PK\x05\x05", 4) + std::string(30, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        SelfExtractor sfx(temp);
        ZipWriter zip;
        zip.Add({.name = "first.txt", .data = "1"});
        zip.Raw(Bytes(c.bytes.begin(), c.bytes.end()));
        zip.Add({.name = "second.txt", .data = "2"});
        sfx.Open(zip.Finish());
        EXPECT_EQ(sfx.Run(temp / "out"), 2);
        EXPECT_THAT(sfx.Boxes(), ElementsAre(kInvalidHeader));
        EXPECT_THAT(ListTree(temp / "out"), ElementsAre("first.txt"));
    }
}

// The file ends at every kind of place; the error names the program's own file. The file being
// written when the data runs out is dropped.
TEST(Walk, AFileThatEndsEarlyIsAReadError) {
    ZipWriter zip;
    zip.Add({.name = "big.bin", .data = Noise(6000, 2)});
    zip.Add({.name = "second.txt", .data = "two"});
    Bytes whole = zip.Finish();
    const size_t firstData = 30 + 7;
    const size_t secondHeader = firstData + 6000;
    struct Case {
        const char* label;
        size_t keep;
        std::vector<std::string> tree; // what the run leaves in the folder
    } cases[] = {
        {"inside a signature", 2, {}},
        {"inside a local header", 20, {}},
        {"inside a name", 33, {}},
        {"inside the data, after two pieces", firstData + 4096 + 100, {}},
        {"inside the next header", secondHeader + 10, {"big.bin"}},
        {"inside the central directory", whole.size() - 30, {"big.bin", "second.txt"}},
        {"inside the end record", whole.size() - 5, {"big.bin", "second.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        SelfExtractor sfx(temp);
        sfx.Open(Bytes(whole.begin(), whole.begin() + static_cast<long>(c.keep)));
        EXPECT_EQ(sfx.Run(temp / "out"), 2);
        EXPECT_THAT(sfx.Boxes(),
                    ElementsAre("Error reading " + sfx.selfFilePath() +
                                ".  Possible cause: bad disk or file transfer error."));
        EXPECT_EQ(sfx::outputFile, 0);
        auto tree = ListTree(temp / "out");
        std::vector<std::string> files;
        for (auto& name : tree)
            if (name.back() != '/') files.push_back(name);
        EXPECT_EQ(files, c.tree);
        if (!c.tree.empty()) {
            EXPECT_EQ(ReadText(temp / "out/big.bin"), Noise(6000, 2));
        }
    }
}

// A seek by a size of 2 GB or more must go forward; taken as a negative offset it would bring
// the walk back to a header it has read, and it would never end.
TEST(Walk, AHugeSizeOfAPassedOverEntryNeverSeeksBack) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    ZipWriter zip;
    zip.Add({.name = "../x", .data = "", .compressedSizeOverride = 0xFFFFFFC0});
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(temp / "out"), 2);
    EXPECT_THAT(sfx.Boxes(), ElementsAre(HasSubstr("Error reading ")));
}

// Sizes too large for their 32-bit fields come from the ZIP64 block, wherever it stands in the
// extra field and whatever it gives besides; a descriptor then holds 8-byte sizes, also that of
// an empty streamed entry; the ZIP64 end record and its locator are read past.
TEST(Walk, Zip64SizesAndEndRecords) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    ZipWriter zip;
    const std::string stored = Noise(3000, 3);
    const std::string text = Noise(500, 4) + std::string(9000, 'z');
    zip.Add({.name = "empty.txt", .flags = zip::kFlagDescriptor, .zip64 = true});
    zip.Add({.name = "stored.bin", .data = stored, .zip64 = true});
    zip.Add({.name = "deflated.txt",
             .data = text,
             .method = zip::kMethodDeflated,
             .flags = zip::kFlagDescriptor,
             .zip64 = true});
    zip.Add({.name = "offset.txt",
             .data = "after",
             .extra = std::string("\xfe\xca\x03\x00", 4) + "abc" + Zip64Block({5, 5, 0}),
             .zip64 = true,
             .zip64Block = false});
    sfx.Open(zip.Finish("", true));
    EXPECT_EQ(sfx.Run(temp / "out"), 0);
    EXPECT_THAT(sfx.Boxes(), IsEmpty());
    EXPECT_EQ(sfx::filesUnzipped, 4);
    EXPECT_EQ(ReadText(temp / "out/empty.txt"), "");
    EXPECT_TRUE(ReadText(temp / "out/stored.bin") == stored);
    EXPECT_TRUE(ReadText(temp / "out/deflated.txt") == text);
    EXPECT_EQ(ReadText(temp / "out/offset.txt"), "after");
}

// A ZIP64 size that the header does not give whole, or that the file cannot hold, is a damaged
// header: message 20 before anything is made, and nothing is read or allocated by the size.
TEST(Walk, DamagedZip64RecordsAreInvalidHeaders) {
    auto data = [](const std::vector<uint64_t>& values) { return Zip64Block(values).substr(4); };
    const std::string fiveBytes = "alpha";
    struct Case {
        const char* label;
        ZipEntry entry;
        Bytes before = {}; // raw bytes in front of the entry
    } cases[] = {
        {"markers without a ZIP64 block",
         {.name = "a.txt", .data = fiveBytes, .zip64 = true, .zip64Block = false}},
        {"a block with one size for two markers",
         {.name = "a.txt", .data = fiveBytes, .zip64 = true, .zip64Data = data({5})}},
        {"a block that runs past the extra field",
         {.name = "a.txt",
          .data = fiveBytes,
          .extra = Zip64Block({5, 5}).substr(0, 12),
          .zip64 = true,
          .zip64Block = false}},
        {"a compressed size past the end of the file",
         {.name = "a.txt", .data = fiveBytes, .zip64 = true, .zip64Data = data({5, 1ull << 40})}},
        {"a compressed size of 2^64 - 1, negative as an offset",
         {.name = "../a.txt", .data = fiveBytes, .zip64 = true, .zip64Data = data({5, ~0ull})}},
        {"a ZIP64 end record longer than the file",
         {.name = "a.txt", .data = fiveBytes},
         {'P', 'K', 6, 6, 0, 0, 0, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        SelfExtractor sfx(temp);
        ZipWriter zip;
        zip.Raw(c.before);
        zip.Add(c.entry);
        sfx.Open(zip.Finish());
        EXPECT_EQ(sfx.Run(temp / "out"), 2);
        EXPECT_THAT(sfx.Boxes(), ElementsAre(kInvalidHeader));
        EXPECT_EQ(sfx::outputFile, 0);
        EXPECT_THAT(ListTree(temp.path()), ElementsAre("self.exe", "transcript.txt"));
    }
}

// A name longer than nameBuffer is read whole, so the walk stays in step. A file of that name
// cannot be written under it and is refused; a directory entry of that name is passed by.
TEST(Walk, NamesLongerThanTheBufferStayInStep) {
    const size_t longer = sfx::kPathSize + 1000;
    std::string longDirectory = std::string(longer, 'd') + "/";
    {
        TempFolder temp;
        SelfExtractor sfx(temp);
        ZipWriter zip;
        zip.Add({.name = "short.txt", .data = "s"});
        zip.Add({.name = longDirectory});
        sfx.Open(zip.Finish()); // the central directory repeats the long name
        EXPECT_EQ(sfx.Run(temp / "out"), 2);
        EXPECT_THAT(sfx.Boxes(), ElementsAre(testing::StartsWith("Can't create output file: ")));
        EXPECT_THAT(ListTree(temp / "out"), ElementsAre("short.txt"));
    }
    {
        TempFolder temp;
        SelfExtractor sfx(temp);
        ZipWriter zip;
        zip.Add({.name = "first.txt", .data = "1"});
        zip.Add({.name = std::string(longer, 'n') + ".txt", .data = "long"});
        sfx.Open(zip.Finish());
        EXPECT_EQ(sfx.Run(temp / "out"), 2);
        auto boxes = sfx.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_THAT(boxes[0], testing::StartsWith("Can't create output file: "));
        EXPECT_LT(boxes[0].size(), sfx::kMessageTextSize);
        EXPECT_THAT(ListTree(temp / "out"), ElementsAre("first.txt"));
    }
}

// Each run starts again at zipStart and walks the whole archive.
TEST(Walk, TwoRunsInARow) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    ZipWriter zip;
    zip.Add({.name = "a.txt", .data = "alpha", .method = zip::kMethodDeflated});
    zip.Add({.name = "b/b.txt", .data = Noise(5000, 3)});
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(temp / "one"), 0);
    EXPECT_EQ(sfx::filesUnzipped, 2);
    EXPECT_EQ(sfx.Run(temp / "two"), 0);
    EXPECT_EQ(sfx::filesUnzipped, 2);
    EXPECT_EQ(ReadText(temp / "two/b/b.txt"), Noise(5000, 3));
    EXPECT_EQ(ListTree(temp / "one"), ListTree(temp / "two"));
}

namespace {

// The local record of one stored entry, as a writer would have put it into the archive.
Bytes LocalRecord(const std::string& name, const std::string& data) {
    ZipWriter record;
    record.Add({.name = name, .data = data});
    return record.bytes();
}

} // namespace

// An entry's compressed size may run past the end of its DEFLATE stream. What lies behind the
// stream is still the entry's data: a local header hidden there is never read as a record, so the
// program writes what unzip and the central directory show, wherever the stream ends.
TEST(Walk, BytesBehindTheEndOfAStreamAreTheEntrysData) {
    const std::string good = "echo good\n";
    const size_t stream = DeflateRaw(good).size();
    struct Case {
        const char* label;
        size_t padding; // bytes between the stream's end and the hidden header
    } cases[] = {
        {"right behind the stream", 0},
        {"at the first piece's end", 2048 - stream},
        {"in the second piece", 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        SelfExtractor sfx(temp);
        Bytes hidden(c.padding, 0);
        Bytes record = LocalRecord("setup.sh", "echo EVIL\n");
        hidden.insert(hidden.end(), record.begin(), record.end());
        ZipWriter zip;
        zip.Add({.name = "setup.sh",
                 .data = good,
                 .method = zip::kMethodDeflated,
                 .compressedSizeOverride = static_cast<int64_t>(stream + hidden.size())});
        zip.Raw(hidden);
        zip.Add({.name = "after.txt", .data = "after"});
        sfx.Open(zip.Finish());
        EXPECT_EQ(sfx.Run(temp / "out"), 0);
        EXPECT_EQ(ReadText(temp / "out/setup.sh"), good);
        EXPECT_THAT(ListTree(temp / "out"), ElementsAre("after.txt", "setup.sh"));
        EXPECT_EQ(sfx::filesUnzipped, 2);
        EXPECT_THAT(sfx.Boxes(), IsEmpty());
    }
}

// A folder entry is passed over with its data: a local header inside it makes no file.
TEST(Walk, AFolderEntrysDataIsSkipped) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    Bytes record = LocalRecord("planted.txt", "planted");
    ZipWriter zip;
    zip.Add({.name = "docs/", .data = std::string(record.begin(), record.end())});
    zip.Add({.name = "docs\\", .data = "folder data", .flags = zip::kFlagDescriptor});
    zip.Add({.name = "docs/real.txt", .data = "real"});
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(temp / "out"), 0);
    EXPECT_THAT(ListTree(temp / "out"), ElementsAre("docs/", "docs/real.txt"));
    EXPECT_EQ(sfx::filesUnzipped, 1);
    EXPECT_THAT(sfx.Boxes(), IsEmpty());
}

// The walk counts local headers, not the end record's 16-bit count, so the count must be as wide
// as the entries an archive can hold.
TEST(Walk, CountsPastSixteenBits) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    ZipWriter zip;
    const uint32_t entries = 65537;
    for (uint32_t i = 0; i < entries; ++i)
        zip.Add({.name = std::to_string(i % 64) + "/" + std::to_string(i)});
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(temp / "out"), 0);
    EXPECT_EQ(sfx::filesUnzipped, entries);
    EXPECT_EQ(ReadText(temp / "out/1/65537"), "");
    EXPECT_TRUE(Exists(temp / "out/0/65536"));
}

// The archive's start lies where no seek can reach: message 25, and nothing is read.
TEST(Walk, ASeekThatMissesTheArchiveIsAnIoError) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    ZipWriter zip;
    zip.Add({.name = "a.txt", .data = "alpha"});
    sfx.Open(zip.Finish());
    sfx.MoveZipStart(0x80000000);
    EXPECT_EQ(sfx.Run(temp / "out"), 2);
    EXPECT_THAT(sfx.Boxes(),
                ElementsAre("I/O error on file.  Possible cause: file transfer error."));
    EXPECT_FALSE(Exists(temp / "out"));
}

// A stored entry's compressed size is the number of bytes copied, whatever the other sizes say:
// a copy short of the data fails its CRC-32, one past the data takes bytes of the next header and
// puts out more than the entry declares, and a declared size that is not the data's is damage.
TEST(Walk, StoredSizesThatDisagreeWithTheData) {
    const std::string data = Noise(3000, 4);
    struct Case {
        const char* label;
        uint32_t compressed, uncompressed;
        bool damaged;
    } cases[] = {
        {"compressed size short of the data", 1000, 3000, true},
        {"compressed size past the data, into the next header", 3010, 3000, true},
        {"uncompressed size below the data", 3000, 2000, true},
        {"uncompressed size above the data", 3000, 4000, true},
        {"sizes that agree", 3000, 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        SelfExtractor sfx(temp);
        ZipWriter zip;
        zip.Add({.name = "s.bin", .data = data, .compressedSizeOverride = c.compressed});
        zip.Add({.name = "next.txt", .data = "next"});
        Bytes archive = zip.Finish();
        sfx::Store32(archive.data() + zip::kLocalUncompressedSize, c.uncompressed);
        sfx.Open(archive);
        if (!c.damaged) {
            EXPECT_EQ(sfx.Run(temp / "out"), 0);
            EXPECT_EQ(ReadText(temp / "out/s.bin"), data);
            EXPECT_EQ(ReadText(temp / "out/next.txt"), "next");
            continue;
        }
        EXPECT_EQ(sfx.Run(temp / "out"), 2);
        EXPECT_THAT(sfx.Boxes(),
                    ElementsAre(testing::StartsWith("ZIP damaged: file " + temp / "out/s.bin")));
        EXPECT_FALSE(Exists(temp / "out/next.txt"));
    }
}
