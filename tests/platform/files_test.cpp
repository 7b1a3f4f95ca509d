// The file operations against the real file system.
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/kernel.h"

using namespace win;

TEST(Files, CreateWriteSeekRead) {
    char folder[] = "/tmp/tarvel-files-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/data.bin";
    HFILE file = _lcreat(path.c_str(), 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_NE(file, 0);
    EXPECT_EQ(_lwrite(file, "hello world", 11), 11);
    EXPECT_EQ(_llseek(file, 6, 0), 6);
    char buffer[16] = {};
    EXPECT_EQ(_lread(file, buffer, 16), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(_llseek(file, -5, 1), 6);
    EXPECT_EQ(_lclose(file), 0);

    HFILE again =
        _lopen((std::string(folder) + "/data.bin").c_str(), OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(again, HFILE_ERROR);
    EXPECT_EQ(_lread(again, buffer, 5), 5);
    EXPECT_EQ(_lwrite(again, "x", 1), static_cast<UINT>(HFILE_ERROR)); // opened for reading
    _lclose(again);

    struct stat info;
    ASSERT_EQ(stat((std::string(folder) + "/data.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u) << "created files are not executable";
    std::string command = std::string("rm -rf ") + folder;
    EXPECT_EQ(system(command.c_str()), 0);
}

TEST(Files, FailuresGiveMinusOne) {
    EXPECT_EQ(_lopen("/nonexistent/tarvel/file", OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lcreat("/nonexistent/tarvel/file", 0), HFILE_ERROR);
}

TEST(Files, CreateDoesNotFollowALink) {
    char folder[] = "/tmp/tarvel-link-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string target = std::string(folder) + "/target";
    std::string link = std::string(folder) + "/link";
    HFILE file = _lcreat(target.c_str(), 0);
    ASSERT_NE(file, HFILE_ERROR);
    _lwrite(file, "keep", 4);
    _lclose(file);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(_lcreat(link.c_str(), 0), HFILE_ERROR);
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 4) << "the link's target was emptied";
    std::string command = std::string("rm -rf ") + folder;
    EXPECT_EQ(system(command.c_str()), 0);
}
