// The file operations against the real file system.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "support/files.h"
#include "support/temp_folder.h"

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

namespace {

std::string Listed(const tarvel_test::TempFolder& folder) {
    std::string names;
    for (const std::string& name : tarvel_test::ListTree(folder.path()))
        names += name + " ";
    return names;
}

} // namespace

// A file made in a folder is nowhere under its name until CommitFile, which replaces an older
// file only then; DiscardFile leaves nothing. Both ways of making it: unnamed, and under a
// temporary name where the system has no unnamed files.
TEST(FilesInFolders, TakeTheirNameOnlyWhenCommitted) {
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "temporary name" : "unnamed");
        win::testing::MakeNamedFiles(named);
        tarvel_test::TempFolder temp;
        tarvel_test::WriteFile(temp / "older.txt", "older");
        HFOLDER folder = OpenFolder(temp.path().c_str());
        ASSERT_NE(folder, 0);
        HFILE kept = CreateFileIn(folder, "older.txt", 0);
        HFILE dropped = CreateFileIn(folder, "dropped.txt", 0);
        ASSERT_NE(kept, HFILE_ERROR);
        ASSERT_NE(dropped, HFILE_ERROR);
        EXPECT_EQ(_lwrite(kept, "newer", 5), 5);
        EXPECT_EQ(_lwrite(dropped, "gone", 4), 4);
        EXPECT_EQ(tarvel_test::ReadText(temp / "older.txt"), "older") << "named before its commit";
        EXPECT_FALSE(tarvel_test::Exists(temp / "dropped.txt"));
        DiscardFile(dropped);
        EXPECT_EQ(CommitFile(kept), Commit::kDone);
        EXPECT_EQ(tarvel_test::ReadText(temp / "older.txt"), "newer");
        // The older file may wait under a temporary name until its folder is closed.
        CloseFolder(folder);
        EXPECT_EQ(Listed(temp), "older.txt ");
    }
    win::testing::MakeNamedFiles(false);
}

// Ctrl+C (or a kill) in the middle of a file written under a temporary name ends the program as
// the signal does, and leaves no temporary file behind.
TEST(FilesInFolders, ASignalThatEndsTheProgramTakesTheTemporaryNameAway) {
    for (int signalNumber : {SIGINT, SIGTERM}) {
        tarvel_test::TempFolder temp;
        pid_t child = fork();
        if (child == 0) {
            win::testing::MakeNamedFiles(true);
            HFOLDER folder = OpenFolder(temp.path().c_str());
            HFILE file = CreateFileIn(folder, "partial.bin", 0);
            std::string half(100000, 'h'); // more than is gathered before a write
            if (file == HFILE_ERROR || _lwrite(file, half.data(), 50000) != 50000 ||
                _lwrite(file, half.data(), 50000) != 50000)
                _exit(3);
            if (Listed(temp).rfind(".tarvel-", 0) != 0) _exit(5); // under its temporary name
            raise(signalNumber);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        EXPECT_EQ(Listed(temp), "") << "signal " << signalNumber;
    }
}

// The permission bits an archive records: the execute bits and the owner-only ones are honoured,
// the others never, and the umask always applies.
TEST(FilesInFolders, HonourTheRecordedModeWithinTheUmask) {
    struct Case {
        WORD recorded;
        mode_t umask;
        mode_t made;
    } cases[] = {
        {0, 022, 0644},     // none recorded: as any new file
        {0755, 022, 0755},  // an executable
        {0600, 0, 0600},    // private stays private
        {0444, 022, 0644},  // the owner can still write
        {04755, 022, 0755}, // never set-user-ID
        {07777, 077, 0700}, // nor set-group-ID or sticky; the umask applies
    };
    tarvel_test::TempFolder temp;
    HFOLDER folder = OpenFolder(temp.path().c_str());
    for (const Case& c : cases) {
        mode_t old = umask(c.umask);
        HFILE file = CreateFileIn(folder, "f", c.recorded);
        umask(old);
        ASSERT_NE(file, HFILE_ERROR);
        ASSERT_EQ(CommitFile(file), Commit::kDone);
        struct stat info;
        ASSERT_EQ(stat((temp / "f").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.made) << std::oct << c.recorded << " " << c.umask;
    }
    CloseFolder(folder);
}

// A folder is entered only as itself: never through a link, never a file.
TEST(FilesInFolders, SubfoldersAreNeverLinks) {
    tarvel_test::TempFolder temp;
    mkdir((temp / "real").c_str(), 0777);
    ASSERT_EQ(symlink((temp / "real").c_str(), (temp / "link").c_str()), 0);
    tarvel_test::WriteFile(temp / "file", "x");
    HFOLDER folder = OpenFolder(temp.path().c_str());
    HFOLDER real = OpenSubfolder(folder, "real");
    EXPECT_NE(real, 0);
    EXPECT_EQ(OpenSubfolder(folder, "link"), 0);
    EXPECT_EQ(OpenSubfolder(folder, "file"), 0);
    EXPECT_EQ(OpenSubfolder(folder, "missing"), 0);
    EXPECT_EQ(FindInFolder(folder, "real"), FolderEntry::kFolder);
    EXPECT_EQ(FindInFolder(folder, "link"), FolderEntry::kLink);
    EXPECT_EQ(FindInFolder(folder, "file"), FolderEntry::kFile);
    EXPECT_EQ(FindInFolder(folder, "missing"), FolderEntry::kNothing);
    EXPECT_EQ(MakeSubfolder(real, "made"), 0);
    EXPECT_NE(MakeSubfolder(real, "made"), 0) << "it exists";
    EXPECT_TRUE(tarvel_test::Exists(temp / "real/made"));
    EXPECT_EQ(CreateFileIn(folder, "link", 0), HFILE_ERROR);
    EXPECT_EQ(CreateFileIn(folder, "real", 0), HFILE_ERROR);
    CloseFolder(real);
    CloseFolder(folder);
}

// Reads come from the read-ahead buffer and seeks move only the position, yet every read and
// every seek gives what the file holds where it says, inside the buffer and past it.
TEST(Files, ReadAheadKeepsReadsAndSeeksExact) {
    tarvel_test::TempFolder temp;
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    tarvel_test::WriteFile(temp / "data", bytes);
    HFILE file = _lopen((temp / "data").c_str(), OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    struct Step {
        LONG offset;
        int origin;
        LONG position; // after the seek
        UINT count;    // then read
    } steps[] = {
        {0, 1, 0, 30},          // a header at the start
        {100, 1, 130, 2048},    // a skip inside the buffer, then a piece
        {-2000, 1, 178, 10},    // back inside the buffer
        {65530, 0, 65530, 20},  // across the buffer's end
        {-10, 2, 199990, 2048}, // from the end: the last bytes, then nothing
        {150000, 0, 150000, 0}, // a seek alone
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.position);
        ASSERT_EQ(_llseek(file, s.offset, s.origin), s.position);
        std::string got(s.count, '\0');
        UINT read = _lread(file, got.data(), s.count);
        size_t expected = std::min<size_t>(s.count, bytes.size() - s.position);
        ASSERT_EQ(read, expected);
        EXPECT_EQ(got.substr(0, read), bytes.substr(s.position, expected));
    }
    std::string whole(bytes.size(), '\0');
    ASSERT_EQ(_llseek(file, 0, 0), 0);
    EXPECT_EQ(_hread(file, whole.data(), static_cast<LONG>(whole.size() + 5)),
              static_cast<LONG>(bytes.size()));
    EXPECT_EQ(whole, bytes);
    EXPECT_EQ(_lclose(file), 0);
}
