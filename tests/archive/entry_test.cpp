// Entry extraction through whole runs over small archives: where each entry goes, which are
// passed over, the directories made, the overwrite question, the writing and its checks.
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archive/entry.h"
#include "archive/walk.h"
#include "run_fixture.h"
#include "support/process.h"

using namespace fixture;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The time an entry's packed local date and time stand for.
time_t EntryTime(const ZipEntry& entry) {
    struct tm local = {};
    local.tm_year = 80 + (entry.modDate >> 9);
    local.tm_mon = (entry.modDate >> 5 & 0x0F) - 1;
    local.tm_mday = entry.modDate & 0x1F;
    local.tm_hour = entry.modTime >> 11;
    local.tm_min = entry.modTime >> 5 & 0x3F;
    local.tm_sec = (entry.modTime & 0x1F) * 2;
    local.tm_isdst = -1;
    return mktime(&local);
}

Bytes OneEntry(const ZipEntry& entry) {
    ZipWriter zip;
    zip.Add(entry);
    return zip.Finish();
}

} // namespace

TEST(FileNamePart, IsTheTextBehindTheLastSeparator) {
    struct Case {
        const char* path;
        const char* part;
    } cases[] = {
        {"/tmp/out/a.txt", "a.txt"},
        {"/tmp/we\\ird.sfx", "we\\ird.sfx"}, // a backslash is part of a POSIX name
        {"C:\\OUT\\A.TXT", "C:\\OUT\\A.TXT"},
        {"A.TXT", "A.TXT"},
        {"/A.TXT", "/A.TXT"}, // the first character is never taken as a separator
        {"dir/", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(sfx::FileNamePart(c.path), c.part) << c.path;
}

// Names as archives hold them, and where they land under the folder. Missing folders are made
// from the shallowest down.
TEST(TargetPath, NamesLandUnderTheFolder) {
    struct Case {
        const char* name;
        const char* lands; // relative to the folder
    } cases[] = {
        {"docs/readme.txt", "docs/readme.txt"},
        {"docs\\sub\\deep.txt", "docs/sub/deep.txt"},
        {"/x.txt", "x.txt"},  // one leading separator dropped
        {"//y.txt", "y.txt"}, // and every further one: never a network path
        {"\\/z.txt", "z.txt"},
        {"a//b.txt", "a/b.txt"}, // runs of separators are one
        {"./c.txt", "c.txt"},
        {"..d/e..txt", "..d/e..txt"}, // only a component of exactly two dots climbs
        {"C:/f.txt", "C:/f.txt"},     // a drive inside the folder is a plain name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        SelfExtractor sfx(temp);
        sfx.Open(OneEntry({.name = c.name, .data = "x"}));
        EXPECT_EQ(sfx.Run(temp / "out/new"), 0);
        EXPECT_EQ(ReadText(temp / "out/new/" + c.lands), "x");
        EXPECT_EQ(sfx::filesUnzipped, 1);
        EXPECT_THAT(sfx.Boxes(), IsEmpty());
    }
}

// With a trailing separator the folder gets no second one. A backslash in the folder is a
// character of its name.
TEST(TargetPath, TheFolderIsTakenAsItStands) {
    struct Case {
        const char* folder;
        const char* target;
    } cases[] = {
        {"out/", "out/a.txt"},
        {"out", "out/a.txt"},
        {"out\\", "out\\/a.txt"},
        {"we\\ird", "we\\ird/a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TempFolder temp;
        SelfExtractor sfx(temp);
        sfx.Open(OneEntry({.name = "a.txt", .data = "x"}));
        EXPECT_EQ(sfx.Run(temp / c.folder), 0);
        EXPECT_STREQ(sfx::ansiPath, (temp / c.target).c_str());
        EXPECT_EQ(ReadText(temp / c.target), "x");
    }
}

TEST(TargetPath, ParentComponentsArePassedOver) {
    for (const char* name :
         {"a/../../x.txt", "../x.txt", "..\\x.txt", "a/..", "a\\..\\b.txt", ".."}) {
        SCOPED_TRACE(name);
        TempFolder temp;
        SelfExtractor sfx(temp);
        ZipWriter zip;
        zip.Add({.name = name, .data = "escape", .method = zip::kMethodDeflated});
        zip.Add({.name = "kept.txt", .data = "k"});
        sfx.Open(zip.Finish());
        EXPECT_EQ(sfx.Run(temp / "box/out"), 0);
        EXPECT_EQ(sfx::filesUnzipped, 1);
        EXPECT_THAT(ListTree(temp / "box"), ElementsAre("out/", "out/kept.txt"));
        EXPECT_THAT(sfx.Boxes(), IsEmpty());
    }
}

// What stands in the way of a file or its folder: a folder path that is a plain file counts as
// present, and creating the file then fails; so does a directory of the file's own name, which is
// never asked about.
TEST(Directories, APlainFileOrDirectoryInTheWayIsReported) {
    for (bool overwrite : {true, false}) {
        TempFolder temp;
        SelfExtractor sfx(temp);
        mkdir((temp / "out").c_str(), 0777);
        WriteFile(temp / "out/docs", "a file, not a folder");
        mkdir((temp / "out/taken.txt").c_str(), 0777);
        ZipWriter first;
        first.Add({.name = "docs/readme.txt", .data = "x"});
        sfx.Open(first.Finish());
        EXPECT_EQ(sfx.Run(temp / "out", overwrite), 2);
        sfx.Open(OneEntry({.name = "taken.txt", .data = "x"}));
        EXPECT_EQ(sfx.Run(temp / "out", overwrite), 2);
        EXPECT_THAT(sfx.Boxes(),
                    ElementsAre("Can't create output file: " + temp / "out/docs/readme.txt",
                                "Can't create output file: " + temp / "out/taken.txt"));
        EXPECT_EQ(ReadText(temp / "out/docs"), "a file, not a folder");
    }
}

TEST(Writing, StoredAndDeflatedEntriesOfEverySize) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    ZipWriter zip;
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t size : {0, 1, 2047, 2048, 2049, 5000, 70000}) {
        for (uint16_t method : {zip::kMethodStored, zip::kMethodDeflated}) {
            std::string name =
                std::to_string(size) + (method == zip::kMethodStored ? ".stored" : ".deflated");
            std::string data =
                Noise(size / 2, static_cast<uint32_t>(size)) + std::string(size - size / 2, 'z');
            zip.Add({.name = name, .data = data, .method = method});
            files.emplace_back(name, data);
        }
    }
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(temp / "out"), 0);
    EXPECT_EQ(sfx::filesUnzipped, files.size());
    for (const auto& [name, data] : files)
        EXPECT_EQ(ReadText(temp / "out/" + name), data) << name;
    EXPECT_THAT(sfx.Boxes(), IsEmpty());
}

// The entry cannot be written: nothing is made, and a file that stood at its name stays.
TEST(Writing, AnUnsupportedMethodLeavesNoFile) {
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older file there" : "nothing there");
        TempFolder temp;
        SelfExtractor sfx(temp);
        if (older) WriteFile(temp / "shrunk.bin", "older");
        sfx.Open(OneEntry({.name = "shrunk.bin", .data = "packed bytes", .method = 12}));
        EXPECT_EQ(sfx.Run(temp.path()), 2);
        EXPECT_THAT(sfx.Boxes(), ElementsAre("Unsupported compression method"));
        EXPECT_EQ(sfx::filesUnzipped, 0);
        EXPECT_EQ(sfx::outputFile, 0);
        EXPECT_EQ(ReadText(temp / "shrunk.bin"), older ? "older" : "");
        EXPECT_EQ(Exists(temp / "shrunk.bin"), older);
    }
}

// A bad CRC is found after the close: the file is complete, stamped and counted, and the run
// ends with both values shown.
TEST(Writing, ABadCrcLeavesTheCompleteFile) {
    for (uint16_t method : {zip::kMethodStored, zip::kMethodDeflated}) {
        TempFolder temp;
        SelfExtractor sfx(temp);
        std::string data = Noise(5000, 9);
        sfx.Open(OneEntry(
            {.name = "bad.bin", .data = data, .method = method, .crcOverride = 0x12345678}));
        EXPECT_EQ(sfx.Run(temp / "out"), 2);
        char expected[200];
        snprintf(expected, sizeof expected,
                 "ZIP damaged: file %s: Bad CRC %08x (should be 12345678).  Possible cause: file "
                 "transfer error.",
                 (temp / "out/bad.bin").c_str(), Crc32(data));
        EXPECT_THAT(sfx.Boxes(), ElementsAre(expected));
        EXPECT_EQ(ReadText(temp / "out/bad.bin"), data);
        EXPECT_EQ(ModifiedAt(temp / "out/bad.bin"), EntryTime(ZipEntry{})) << "it is stamped";
        EXPECT_EQ(sfx::filesUnzipped, 1);
        EXPECT_EQ(sfx::outputFile, 0);
    }
}

// The packed date and time are local time, summer and winter alike.
TEST(Writing, TheFileTimeIsTheEntrysLocalTime) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    struct Case {
        uint16_t date, time;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {(2021 - 1980) << 9 | 7 << 5 | 4, 13 << 11 | 45 << 5 | 15, 2021, 7, 4, 13, 45, 30},
        {(1999 - 1980) << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29, 1999, 12, 31, 23, 59, 58},
        {(1980 - 1980) << 9 | 1 << 5 | 1, 0, 1980, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        SelfExtractor sfx(temp);
        sfx.Open(OneEntry({.name = "t.txt", .data = "time", .modTime = c.time, .modDate = c.date}));
        EXPECT_EQ(sfx.Run(temp / "out"), 0);
        struct tm local = {};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        local.tm_isdst = -1;
        EXPECT_EQ(ModifiedAt(temp / "out/t.txt"), mktime(&local)) << c.year;
    }
}

// An entry's extended timestamp or NTFS time is its file's and its folder's time as an instant,
// in every zone and whatever its DOS time says (the UT time where both are there); a block that
// holds no whole modification time leaves the DOS time, which is local time.
TEST(Times, TheExtraFieldsInstantIsTheTime) {
    constexpr uint64_t kNtfsAt1970 = 116444736000000000;
    constexpr int64_t kDosTime = INT64_MIN; // 2025-01-01 12:00, local time
    std::string noModification = ExtendedTimestamp(0);
    noModification[4] = 0; // the flags: no time
    std::string cut = ExtendedTimestamp(1600000001);
    cut[2] = 3; // its size: flags and two bytes
    cut.resize(7);
    struct Case {
        const char* label;
        std::string extra;
        int64_t seconds;
        long nanoseconds;
    } cases[] = {
        {"UT", ExtendedTimestamp(1600000001), 1600000001, 0},
        {"NTFS", NtfsTimes(kNtfsAt1970 + 16000000015000000), 1600000001, 500000000},
        {"UT, then NTFS", ExtendedTimestamp(1600000001) + NtfsTimes(kNtfsAt1970), 1600000001, 0},
        {"NTFS, then UT", NtfsTimes(kNtfsAt1970) + ExtendedTimestamp(1600000001), 1600000001, 0},
        {"UT before 1970", ExtendedTimestamp(-86401), -86401, 0},
        {"UT without a modification time", noModification, kDosTime, 0},
        {"UT cut short", cut, kDosTime, 0},
    };
    for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata"}) {
        setenv("TZ", zone, 1);
        tzset();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + ": " + c.label);
            TempFolder temp;
            SelfExtractor sfx(temp);
            ZipWriter zip;
            zip.Add({.name = "f.txt", .data = "time", .extra = c.extra});
            zip.Add({.name = "d/", .extra = c.extra});
            zip.Add({.name = "d/in.txt", .data = "changes the folder's time"});
            sfx.Open(zip.Finish());
            EXPECT_EQ(sfx.Run(temp / "out"), 0);
            int64_t seconds = c.seconds == kDosTime ? EntryTime(ZipEntry{}) : c.seconds;
            for (const char* name : {"f.txt", "d"}) {
                struct stat info;
                ASSERT_EQ(stat((temp / "out/" + name).c_str(), &info), 0);
                EXPECT_EQ(info.st_mtim.tv_sec, seconds) << name;
                EXPECT_EQ(info.st_mtim.tv_nsec, c.nanoseconds) << name;
            }
        }
    }
    unsetenv("TZ");
    tzset();
}

TEST(Writing, AnEmptyStoredEntryIsStampedAndCounted) {
    TempFolder temp;
    SelfExtractor sfx(temp);
    sfx.Open(
        OneEntry({.name = "empty.txt", .modTime = 0, .modDate = (2000 - 1980) << 9 | 1 << 5 | 2}));
    EXPECT_EQ(sfx.Run(temp / "out"), 0);
    EXPECT_EQ(sfx::filesUnzipped, 1);
    EXPECT_EQ(ReadText(temp / "out/empty.txt"), "");
    struct tm local = {};
    local.tm_mday = 2;
    local.tm_year = 100;
    local.tm_isdst = -1;
    EXPECT_EQ(ModifiedAt(temp / "out/empty.txt"), mktime(&local));
}

// The running program's own file is in use: the entry is passed over when the user says OK,
// before any folder is made or anything asked.
TEST(InUse, TheRunningProgramIsPassedOver) {
    TempFolder temp;
    SelfExtractor sfx(temp, "wait box is in use by the system\nanswer OK\n");
    sfx::isWindows95 = 1;
    std::string program = RunningProgram();
    ASSERT_FALSE(program.empty());
    std::string folder = program.substr(0, program.rfind('/'));
    std::string name = program.substr(program.rfind('/') + 1);
    std::string before = ReadText(program);
    ZipWriter zip;
    zip.Add({.name = name, .data = "not the program"});
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(folder, false), 0);
    EXPECT_THAT(sfx.Boxes(),
                ElementsAre("File " + program + " is in use by the system.  Skipping ..."));
    EXPECT_EQ(sfx::filesUnzipped, 0);
    EXPECT_TRUE(ReadText(program) == before);
}

// Texts are cut so that the sentence stays whole: a long path keeps its tail behind "...".
TEST(Overwrite, ALongPathIsShortenedInTheQuestion) {
    TempFolder temp;
    SelfExtractor sfx(temp, "wait box already exists\nanswer Yes\n");
    std::string deep = "a-rather-long-folder-name/another-long-folder-name/";
    std::string name = deep + "the-file-with-a-long-name.txt";
    ASSERT_EQ(Shell("mkdir -p " + Quoted(temp / "out/" + deep)), 0);
    WriteFile(temp / "out/" + name, "old");
    sfx.Open(OneEntry({.name = name, .data = "new"}));
    EXPECT_EQ(sfx.Run(temp / "out", false), 0);
    auto boxes = sfx.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_LE(boxes[0].size(), 119u);
    EXPECT_THAT(boxes[0], testing::StartsWith("File ..."));
    EXPECT_THAT(boxes[0], testing::EndsWith(
                              "/the-file-with-a-long-name.txt already exists.  Overwrite file?"));
    EXPECT_EQ(ReadText(temp / "out/" + name), "new");
}

// A write that stops short (the file size limit stands in for a full disk), in the middle of a
// file or only when its last gathered bytes go out at the end: message 23 names the file, the
// entry is not counted, and the file that stood at the name stays as it was.
TEST(Writing, AWriteThatStopsShortIsAWriteError) {
    struct Case {
        const char* label;
        size_t size, limit;
    } cases[] = {
        {"at the end of a small file", 3000, 2500},
        {"in the middle of a large one", 300000, 100000},
    };
    std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        SelfExtractor sfx(temp);
        WriteFile(temp / "big.bin", "older");
        sfx.Open(OneEntry({.name = "big.bin", .data = Noise(c.size, 8)}));
        rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit{c.limit, old.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        int code = sfx.Run(temp.path());
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(code, 2);
        EXPECT_THAT(sfx.Boxes(), ElementsAre("Error writing to " + temp / "big.bin" +
                                             ".  Possible cause: disk full."));
        EXPECT_EQ(ReadText(temp / "big.bin"), "older");
        EXPECT_EQ(sfx::filesUnzipped, 0);
        EXPECT_EQ(sfx::outputFile, 0);
        EXPECT_THAT(Listing(temp.path()),
                    testing::UnorderedElementsAre("big.bin", "self.exe", "transcript.txt"));
    }
}

// Control characters would make names that break listings and terminals: each is written as '_'.
TEST(TargetPath, ControlCharactersBecomeUnderscores) {
    struct Case {
        std::string name;
        const char* lands;
    } cases[] = {
        {"tab\there.txt", "tab_here.txt"},
        {"line\nfeed/a\rb.txt", "line_feed/a_b.txt"},
        {"esc\x1b[31mred.txt", "esc_[31mred.txt"},
        {"del\x7f.txt", "del_.txt"},
        {"c1\xc2\x9b"
         "31m.txt",
         "c1_31m.txt"},                         // CSI as UTF-8 writes it
        {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"}, // a letter stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lands);
        TempFolder temp;
        SelfExtractor sfx(temp);
        sfx.Open(OneEntry({.name = c.name, .data = "x"}));
        EXPECT_EQ(sfx.Run(temp / "out"), 0);
        EXPECT_THAT(ListTree(temp / "out"), testing::Contains(c.lands));
        EXPECT_EQ(ReadText(temp / "out/" + c.lands), "x");
    }
}

// Paths as long as the platform takes are written; a longer one, or a component longer than a
// name can be, is refused with message 17 and the run ends.
TEST(TargetPath, LimitsAreThePlatforms) {
    std::string deep;
    while (deep.size() < 3800)
        deep += std::string(200, 'd') + "/";
    // 3,000 bytes as read, 6,000 as UTF-8: every 0x82 is an é.
    std::string oemDeep;
    while (oemDeep.size() < 3000)
        oemDeep += std::string(100, '\x82') + "/";
    oemDeep += "f.txt";
    struct Case {
        const char* label;
        std::string name;
        bool written;
        std::string extra = "";
    } cases[] = {
        {"a path of 4000 characters", deep + std::string(200, 'f'), true},
        {"a name of 255 characters", std::string(255, 'n'), true},
        {"a name of 256 characters", std::string(256, 'n'), false},
        {"a folder of 256 characters", std::string(256, 'd') + "/f.txt", false},
        {"a path past the platform's", deep + std::string(200, 'e') + "/" + std::string(200, 'f'),
         false},
        {"a name past the buffer", deep + deep + "f.txt", false},
        {"a name past the buffer with a Unicode Path field", deep + deep + "f.txt", false,
         UnicodePathField(deep + deep + "f.txt", "f.txt")},
        {"a path in code page 437 that is too long once it is UTF-8", oemDeep, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        SelfExtractor sfx(temp);
        sfx.Open(OneEntry({.name = c.name, .data = "x", .extra = c.extra}));
        EXPECT_EQ(sfx.Run(temp / "out"), c.written ? 0 : 2);
        if (c.written) {
            EXPECT_EQ(ReadText(temp / "out/" + c.name), "x");
            continue;
        }
        EXPECT_THAT(sfx.Boxes(), ElementsAre(testing::StartsWith("Can't create output file: ")));
        EXPECT_FALSE(Exists(temp / "out")) << "nothing is made for a name refused";
    }
}

// A jar-like tree: 32,129 files whose paths pass the 261 bytes of Windows 3.x, into a folder of
// 100 bytes. Every file is written.
TEST(TargetPath, ADeepJarExtractsWhole) {
    TempFolder temp;
    std::string folder = temp / "";
    folder += std::string(100 - folder.size(), 'f');
    ASSERT_EQ(folder.size(), 100u);
    SelfExtractor sfx(temp);
    ZipWriter zip;
    const std::string package =
        "org/example/enterprise/integration/platform/services/implementation/internal/";
    for (int i = 0; i < 32129; ++i) {
        zip.Add({.name = package + "module" + std::to_string(i / 500) + "/generated/" +
                         "AbstractSingletonProxyFactoryBeanWithAVeryLongNameIndeedNumber" +
                         std::to_string(i) + "$InnerClassWithAnotherLongName.class",
                 .data = std::to_string(i)});
    }
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(folder), 0);
    EXPECT_EQ(sfx::filesUnzipped, 32129u);
    EXPECT_THAT(sfx.Boxes(), IsEmpty());
    std::string last = folder + "/" + package + "module64/generated/" +
                       "AbstractSingletonProxyFactoryBeanWithAVeryLongNameIndeedNumber32128" +
                       "$InnerClassWithAnotherLongName.class";
    EXPECT_GT(last.size(), 261u);
    EXPECT_EQ(ReadText(last), "32128");
}

// Impossible dates and times are stamped at their nearest valid value.
TEST(Writing, ImpossibleDatesTakeTheirNearestValidValue) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    auto date = [](int year, int month, int day) {
        return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
    };
    auto time = [](int hours, int minutes, int halfSeconds) {
        return static_cast<uint16_t>(hours << 11 | minutes << 5 | halfSeconds);
    };
    struct Case {
        const char* label;
        uint16_t date, time;
        uint16_t validDate, validTime;
    } cases[] = {
        {"a date of 0", 0, 0, date(1980, 1, 1), 0},
        {"month 0", date(2021, 0, 15), 0, date(2021, 1, 15), 0},
        {"day 0", date(2021, 7, 0), 0, date(2021, 7, 1), 0},
        {"month 13", date(2021, 13, 5), 0, date(2021, 12, 5), 0},
        {"30 February", date(2021, 2, 30), 0, date(2021, 2, 28), 0},
        {"30 February of a leap year", date(2020, 2, 30), 0, date(2020, 2, 29), 0},
        {"31 April", date(2021, 4, 31), 0, date(2021, 4, 30), 0},
        {"25:61:62", date(2021, 7, 4), time(25, 61, 31), date(2021, 7, 4), time(23, 59, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        SelfExtractor sfx(temp);
        sfx.Open(OneEntry({.name = "t.txt", .data = "x", .modTime = c.time, .modDate = c.date}));
        EXPECT_EQ(sfx.Run(temp / "out"), 0);
        EXPECT_EQ(ModifiedAt(temp / "out/t.txt"),
                  EntryTime({.modTime = c.validTime, .modDate = c.validDate}));
    }
}

namespace {

// The "ASi Unix" extra field block: header ID, size, CRC-32 of the rest, mode, size or device,
// user and group IDs, link name.
std::string AsiUnix(uint16_t mode, const std::string& link = "", int crcOffset = 0) {
    std::string rest(10, '\0');
    rest[0] = static_cast<char>(mode);
    rest[1] = static_cast<char>(mode >> 8);
    rest += link;
    uint32_t crc = Crc32(rest) + static_cast<uint32_t>(crcOffset);
    std::string block = {'\x6e', '\x75', static_cast<char>(rest.size() + 4),
                         static_cast<char>((rest.size() + 4) >> 8)};
    for (int i = 0; i < 4; ++i)
        block += static_cast<char>(crc >> (8 * i));
    return block + rest;
}

} // namespace

// The permission bits the local extra field records: the execute bits and the owner-only ones
// apply, within the umask, never set-user-ID; a field that cannot be parsed counts as none.
TEST(Writing, RecordedPermissionsApply) {
    const std::string other = std::string("UT\x05\x00\x03\x00\x00\x00\x00", 9); // a time stamp
    struct Case {
        const char* label;
        std::string extra;
        mode_t mode;
    } cases[] = {
        {"none recorded", "", 0644},
        {"an executable", AsiUnix(0100755), 0755},
        {"a private file", AsiUnix(0100600), 0600},
        {"behind another block", other + AsiUnix(0100750), 0750},
        {"set-user-ID", AsiUnix(0104755), 0755},
        {"with a link name", AsiUnix(0100700, "target"), 0700},
        {"a wrong CRC-32", AsiUnix(0100700, "", 1), 0644},
        {"a block cut short", AsiUnix(0100700).substr(0, 12), 0644},
        {"a block too small", std::string("\x6e\x75\x02\x00\x00\x00", 6), 0644},
    };
    mode_t old = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        SelfExtractor sfx(temp);
        ZipWriter zip;
        zip.Add({.name = "f", .data = "x", .extra = c.extra});
        zip.Add({.name = "after", .data = "after"});
        sfx.Open(zip.Finish());
        EXPECT_EQ(sfx.Run(temp / "out"), 0);
        struct stat info;
        ASSERT_EQ(stat((temp / "out/f").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(ReadText(temp / "out/after"), "after") << "the walk stays in step";
    }
    umask(old);
}
