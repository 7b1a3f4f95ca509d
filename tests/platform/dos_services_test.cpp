// The MS-DOS services against the real file system.
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/kernel.h"
#include "support/files.h"
#include "support/temp_folder.h"

using namespace win;
using tarvel_test::TempFolder;

TEST(DosServices, FindFirstHonoursTheDirectoryBit) {
    TempFolder folder;
    tarvel_test::WriteFile(folder / "plain.txt", "x");
    std::filesystem::create_directory(folder / "sub");
    // DOS find-first delivers its match in the disk transfer area, a 43-byte record, so the area
    // is set before the first search.
    unsigned char area[43];
    Int21SetDta(area);
    struct Case {
        std::string path;
        // 0x12 combines the DOS attribute bits for directory (0x10) and hidden (0x02).
        WORD mask;
        bool found;
    } cases[] = {
        {folder / "plain.txt", 0, true}, // a plain file matches any mask
        {folder / "plain.txt", 0x12, true},
        {folder / "sub", 0, false}, // a directory only with the directory bit
        {folder / "sub", 0x12, true},
        {folder / "missing", 0x12, false},
        {folder / "missing/deeper", 0x12, false},
    };
    for (const Case& c : cases) {
        WORD result = Int21FindFirst(c.path.c_str(), c.mask);
        // Only success or failure is compared here; the code itself is pinned once, below, where 2
        // is the DOS error for a file not found.
        EXPECT_EQ(result == 0, c.found) << c.path << " mask " << c.mask << " gave " << result;
    }
    EXPECT_EQ(Int21FindFirst((folder / "missing").c_str(), 0x12), 2);
}

// A backslash is an ordinary character of a POSIX name, kept as it stands.
TEST(DosServices, MakeAndChangeDirectory) {
    TempFolder folder;
    std::string dir = folder / "ma\\de";
    EXPECT_EQ(Int21MakeDir(dir.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "ma\\de"));
    EXPECT_NE(Int21MakeDir(dir.c_str()), 0) << "it exists already";
    // The parent "none" does not exist, and one call makes only the last part of a path.
    EXPECT_NE(Int21MakeDir((folder / "none/deeper").c_str()), 0);

    // The working directory belongs to the whole process, so it is saved here and restored at the
    // end for the tests that follow.
    char previous[1024];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    EXPECT_EQ(Int21ChangeDir(dir.c_str()), 0);
    char now[1024];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    // getcwd gives a path with links resolved, so the expected one is made canonical too, in case
    // the temporary folder is reached through a link.
    EXPECT_EQ(std::filesystem::path(now), std::filesystem::canonical(folder / "ma\\de"));
    EXPECT_NE(Int21ChangeDir((folder / "absent").c_str()), 0);
    ASSERT_EQ(chdir(previous), 0);
}

TEST(DosServices, SetFileDateTimeIsLocalTime) {
    TempFolder folder;
    std::string path = folder / "stamped";
    HFILE file = _lcreat(path.c_str(), 0);
    ASSERT_NE(file, HFILE_ERROR);
    // 2021-07-14 13:45:58 as ZIP packs it.
    WORD date = static_cast<WORD>((2021 - 1980) << 9 | 7 << 5 | 14);
    // Seconds are packed in units of two: 58 is stored as 29 and comes back exactly, while an odd
    // second would lose one.
    WORD time = static_cast<WORD>(13 << 11 | 45 << 5 | 58 / 2);
    EXPECT_EQ(Int21SetFileDateTime(file, date, time), 0);
    _lclose(file);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    struct tm local;
    // Reading back in the same local zone makes the test independent of the machine's zone. With a
    // July date the hour must also survive summer time where it applies.
    localtime_r(&info.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2021);
    EXPECT_EQ(local.tm_mon + 1, 7);
    EXPECT_EQ(local.tm_mday, 14);
    EXPECT_EQ(local.tm_hour, 13);
    EXPECT_EQ(local.tm_min, 45);
    EXPECT_EQ(local.tm_sec, 58);
}
