// Hostile folders: nothing a run writes goes through a link below the Unzip To folder, into
// anything but a plain file, or over a file it has not finished; and a file in use is found
// however its path is spelled.
#include <atomic>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archive/entry.h"
#include "archive/little_endian.h"
#include "platform/testing.h"
#include "run_fixture.h"
#include "support/process.h"

using namespace fixture;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

Bytes OneEntry(const std::string& name, const std::string& data) {
    ZipWriter zip;
    zip.Add({.name = name, .data = data});
    return zip.Finish();
}

std::string CannotCreateFolder(const std::string& path) {
    return "Could not create " + path + " - aborting unzip operation";
}

std::string CannotCreateFile(const std::string& path) {
    return "Can't create output file: " + path;
}

// Every name in folder that the run may have left: none may be a temporary file of its own.
void ExpectNoTemporaryFiles(const std::string& folder) {
    for (const std::string& name : ListTree(folder))
        EXPECT_EQ(name.find(".tarvel-"), std::string::npos) << name;
}

// lib/module.so in folder, 4096 bytes of 'm', mapped into the test as a loaded library is, for
// the helper's lifetime.
class LoadedModule {
  public:
    explicit LoadedModule(const std::string& folder) {
        mkdir((folder + "/lib").c_str(), 0777);
        WriteFile(folder + "/lib/module.so", std::string(kSize, 'm'));
        int fd = open((folder + "/lib/module.so").c_str(), O_RDONLY);
        if (fd < 0) return;
        mapped_ = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
    }
    ~LoadedModule() {
        if (IsMapped()) munmap(mapped_, kSize);
    }
    bool IsMapped() const { return mapped_ != MAP_FAILED; }

  private:
    static constexpr size_t kSize = 4096;
    void* mapped_ = MAP_FAILED;
};

} // namespace

// A link at any place below the folder, to a file, to a folder or to nothing, is refused and
// never followed: where a folder goes with message 21, where the file goes with message 17. A
// folder entry's own folder is a folder's place.
TEST(Links, AreRefusedAtEveryPlaceBelowTheFolder) {
    struct Place {
        const char* label;
        const char* above; // the folders that stand above the link, relative to out/
        const char* link;  // relative to out/
        bool folder;       // message 21 (a folder's place) or 17 (the file's)
    } places[] = {
        {"first component", "", "a", true},
        {"middle component", "a", "a/b", true},
        {"last component", "a/b", "a/b/c.txt", false},
    };
    const char* kinds[] = {"file", "folder", "nothing"};
    for (const Place& place : places) {
        for (const std::string kind : kinds) {
            for (bool folderEntry : {false, true}) {
                SCOPED_TRACE(std::string(place.label) + ", a link to " + kind +
                             (folderEntry ? ", a folder entry" : ""));
                TempFolder temp;
                SelfExtractor sfx(temp);
                ASSERT_EQ(Shell("mkdir -p " + Quoted(temp / "out/" + place.above) + " " +
                                Quoted(temp / "away")),
                          0);
                WriteFile(temp / "away.txt", "keep me");
                std::string to = kind == "file"     ? temp / "away.txt"
                                 : kind == "folder" ? temp / "away"
                                                    : temp / "nowhere";
                std::string link = temp / "out/" + place.link;
                ASSERT_EQ(symlink(to.c_str(), link.c_str()), 0);
                sfx.Open(folderEntry ? OneEntry("a/b/c.txt/", "")
                                     : OneEntry("a/b/c.txt", "planted"));
                EXPECT_EQ(sfx.Run(temp / "out"), 2);
                std::string named = temp / "out/" + place.link;
                EXPECT_THAT(sfx.Boxes(),
                            ElementsAre(place.folder || folderEntry ? CannotCreateFolder(named)
                                                                    : CannotCreateFile(named)));
                EXPECT_EQ(ReadText(temp / "away.txt"), "keep me");
                EXPECT_THAT(ListTree(temp / "away"), IsEmpty());
                EXPECT_FALSE(Exists(temp / "nowhere"));
                ExpectNoTemporaryFiles(temp / "out");
            }
        }
    }
}

// A folder that the run has made is swapped for a link to a folder outside while the run goes on:
// every file still lands inside the Unzip To folder (in the folder the run made, wherever it was
// moved), or the run stops at the link; nothing lands outside.
TEST(Links, AFolderSwappedDuringTheRunIsNeverLeft) {
    ZipWriter zip;
    for (int i = 0; i < 2000; ++i) {
        zip.Add({.name = "docs/" + std::to_string(i) + ".txt", .data = Noise(3000, i)});
        if (i % 50 == 0) zip.Add({.name = "other/" + std::to_string(i) + ".txt", .data = "x"});
    }
    Bytes archive = zip.Finish();
    // A busy machine may let the run end before the swapper gets its turn: then it goes again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        TempFolder temp;
        SelfExtractor sfx(temp);
        mkdir((temp / "outside").c_str(), 0777);
        mkdir((temp / "out").c_str(), 0777);
        sfx.Open(archive);
        std::atomic<bool> done{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            std::string docs = temp / "out/docs";
            struct stat info;
            while (!done) {
                if (lstat(docs.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                    rename(docs.c_str(), (temp / "out/moved-" + std::to_string(swaps)).c_str()) ==
                        0 &&
                    symlink((temp / "outside").c_str(), docs.c_str()) == 0) {
                    ++swaps;
                }
            }
        });
        int code = sfx.Run(temp / "out");
        done = true;
        swapper.join();
        if (swaps == 0) continue;
        EXPECT_THAT(ListTree(temp / "outside"), IsEmpty());
        if (code != 0) {
            EXPECT_EQ(code, 2);
            EXPECT_THAT(sfx.Boxes(), ElementsAre(CannotCreateFolder(temp / "out/docs")));
        }
        ExpectNoTemporaryFiles(temp / "out");
        return;
    }
    FAIL() << "the folder was never swapped during a run";
}

// What stands where a file goes and is no plain file is refused without being opened for writing,
// so nothing blocks and nothing receives the data; a hard link planted there is replaced, and its
// other name keeps what it held.
TEST(Targets, OnlyPlainFilesAreReplaced) {
    TempFolder temp;
    mkdir((temp / "out").c_str(), 0777);
    ASSERT_EQ(mkfifo((temp / "out/fifo").c_str(), 0666), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = temp / "out/socket";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    WriteFile(temp / "secret.txt", "secret");
    ASSERT_EQ(link((temp / "secret.txt").c_str(), (temp / "out/linked").c_str()), 0);
    for (const char* name : {"fifo", "socket"}) {
        SCOPED_TRACE(name);
        SelfExtractor sfx(temp);
        sfx.Open(OneEntry(name, "data"));
        EXPECT_EQ(sfx.Run(temp / "out"), 2);
        EXPECT_THAT(sfx.Boxes(), ElementsAre(CannotCreateFile(temp / "out/" + name)));
    }
    struct stat info;
    ASSERT_EQ(lstat((temp / "out/fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    close(sock);
    SelfExtractor sfx(temp);
    sfx.Open(OneEntry("linked", "new"));
    EXPECT_EQ(sfx.Run(temp / "out"), 0);
    EXPECT_EQ(ReadText(temp / "out/linked"), "new");
    EXPECT_EQ(ReadText(temp / "secret.txt"), "secret");
}

// In a folder the run made, what stands at a name is the run's own: a later entry of the same name
// replaces the file, and a file where the run made a folder is refused, leaving nothing behind.
TEST(Targets, InAFolderTheRunMadeOnlyItsOwnFilesAreReplaced) {
    TempFolder temp;
    mkdir((temp / "out").c_str(), 0777);
    ZipWriter zip;
    zip.Add({.name = "new/a.txt", .data = "one"});
    zip.Add({.name = "new/a.txt", .data = "two"});
    zip.Add({.name = "new/sub/f.txt", .data = "f"});
    zip.Add({.name = "new/sub", .data = "no folder"});
    SelfExtractor sfx(temp);
    sfx.Open(zip.Finish());
    EXPECT_EQ(sfx.Run(temp / "out"), 2);
    EXPECT_THAT(sfx.Boxes(), ElementsAre(CannotCreateFile(temp / "out/new/sub")));
    EXPECT_EQ(ReadText(temp / "out/new/a.txt"), "two");
    EXPECT_EQ(ReadText(temp / "out/new/sub/f.txt"), "f");
    ExpectNoTemporaryFiles(temp / "out/new");
}

// Over an existing tree every file is replaced whole, in as many folders and as many files to a
// folder as come: the older files' other names keep their contents, and none of the older files
// is left under a temporary name. In the temporary folder, and on a tmpfs, where the older files
// are renamed over rather than exchanged.
TEST(Targets, AnExistingTreeIsReplacedWithNothingLeftBehind) {
    std::vector<std::string> places = {""};
    struct statfs system;
    if (statfs("/dev/shm", &system) == 0 && system.f_type == 0x01021994) // TMPFS_MAGIC
        places.push_back("/dev/shm");
    const char* tmpdir = getenv("TMPDIR");
    const std::string usual = tmpdir != nullptr ? tmpdir : "";
    for (const std::string& place : places) {
        SCOPED_TRACE(place.empty() ? "the temporary folder" : place);
        if (!place.empty()) setenv("TMPDIR", place.c_str(), 1);
        TempFolder temp;
        if (!place.empty() && usual.empty()) unsetenv("TMPDIR");
        if (!place.empty() && !usual.empty()) setenv("TMPDIR", usual.c_str(), 1);
        constexpr int kFiles = 300; // more to one folder than are removed together
        ZipWriter zip;
        for (int i = 0; i < kFiles; ++i) {
            std::string name = (i % 3 == 0 ? "a/" : "a/b/") + std::to_string(i);
            PutFile(temp / ("out/" + name), "older " + std::to_string(i));
            zip.Add({.name = name, .data = "new " + std::to_string(i)});
        }
        zip.Add({.name = "top", .data = "new top"});
        WriteFile(temp / "out/top", "older top");
        ASSERT_EQ(link((temp / "out/a/b/1").c_str(), (temp / "kept").c_str()), 0);
        SelfExtractor sfx(temp);
        sfx.Open(zip.Finish());
        EXPECT_EQ(sfx.Run(temp / "out"), 0);
        for (int i = 0; i < kFiles; ++i) {
            std::string name = (i % 3 == 0 ? "a/" : "a/b/") + std::to_string(i);
            EXPECT_EQ(ReadText(temp / ("out/" + name)), "new " + std::to_string(i)) << name;
        }
        EXPECT_EQ(ReadText(temp / "out/top"), "new top");
        EXPECT_EQ(ReadText(temp / "kept"), "older 1");
        ExpectNoTemporaryFiles(temp / "out");
    }
}

// A run that was killed may leave its temporary files; the next run that writes in the folder
// removes those of processes that are gone, and nothing else.
TEST(Targets, TemporaryFilesOfAKilledRunAreRemovedByTheNextRun) {
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {".tarvel-" + dead + "-7.tmp", true},
        {".tarvel-" + dead + "-12345.tmp", true},
        {".tarvel-1-7.tmp", false}, // a process that runs (init) may be writing it now
        {".tarvel-" + std::to_string(getpid()) + "-99999.tmp", false}, // this run's own number
        {".tarvel-" + dead + "-7.tmp.keep", false},
        {".tarvel-" + dead + ".tmp", false},
        {".tarvel-x" + dead + "-7.tmp", false},
        {"tarvel-" + dead + "-7.tmp", false},
    };
    TempFolder temp;
    for (const Case& c : cases)
        PutFile(temp / ("out/sub/" + c.name), "left");
    PutFile(temp / ("out/untouched/.tarvel-" + dead + "-7.tmp"), "left");
    SelfExtractor sfx(temp);
    sfx.Open(OneEntry("sub/f.txt", "new"));
    EXPECT_EQ(sfx.Run(temp / "out"), 0);
    for (const Case& c : cases)
        EXPECT_EQ(Exists(temp / ("out/sub/" + c.name)), !c.removed) << c.name;
    EXPECT_TRUE(Exists(temp / ("out/untouched/.tarvel-" + dead + "-7.tmp")));
    EXPECT_EQ(ReadText(temp / "out/sub/f.txt"), "new");
}

// An entry's file takes its name only when its data decoded without error to exactly the declared
// size and its CRC-32 matched. Whatever else ends it, a file that stood at its name stays as it
// was and nothing of the new one is left; where none stood, only a complete file whose one fault
// is its CRC-32 is kept. Each ends the run with its message and code 2. Both ways of making a file
// (unnamed, and under a temporary name) keep the rule.
TEST(Targets, ADamagedEntryNeverReplacesAnIntactFile) {
    const std::string data = Noise(300000, 1) + std::string(300000, 'z');
    const std::string packed = DeflateRaw(data);
    auto archive = [&](const std::string& entryData, auto change) {
        ZipWriter zip;
        ZipEntry entry{.name = "big.bin", .data = data, .method = zip::kMethodDeflated};
        change(entry);
        zip.Add(entry);
        Bytes bytes = zip.Finish();
        if (!entryData.empty()) // the data as it is in the archive, the header unchanged
            std::copy(entryData.begin(), entryData.end(),
                      bytes.begin() + zip::kLocalHeaderSize + entry.name.size());
        return bytes;
    };
    auto none = [](ZipEntry&) {};
    std::string broken = packed;
    broken[0] = '\x07'; // BFINAL 1, BTYPE 3: no such block
    const char* const kDamaged = "ZIP damaged: file ";
    struct Case {
        const char* label;
        Bytes archive;
        const char* box;
        bool keptWhereNoneStood; // complete, with a bad CRC-32 only
    } cases[] = {
        {"a bad CRC-32", archive("", [](ZipEntry& e) { e.crcOverride = 0x12345678; }), kDamaged,
         true},
        {"a bad CRC-32, stored",
         archive("",
                 [](ZipEntry& e) {
                     e.method = zip::kMethodStored;
                     e.crcOverride = 0x12345678;
                 }),
         kDamaged, true},
        {"data that does not decode", archive(broken, none), kDamaged, false},
        {"a stream that ends early (half its compressed size)",
         archive("", [&](ZipEntry& e) { e.compressedSizeOverride = packed.size() / 2; }), kDamaged,
         false},
        {"a stored entry short of its declared size",
         [&] {
             Bytes bytes = archive("", [](ZipEntry& e) { e.method = zip::kMethodStored; });
             sfx::Store32(bytes.data() + zip::kLocalUncompressedSize, 600001);
             return bytes;
         }(),
         kDamaged, false},
        {"more output than the entry declares",
         [&] {
             Bytes bytes = archive("", none);
             sfx::Store32(bytes.data() + zip::kLocalUncompressedSize, 100);
             return bytes;
         }(),
         kDamaged, false},
        {"the archive ends inside the data",
         [&] {
             Bytes bytes = archive("", none);
             bytes.resize(bytes.size() / 2);
             return bytes;
         }(),
         "Error reading ", false},
        {"an unsupported method", archive("", [](ZipEntry& e) { e.method = 12; }),
         "Unsupported compression method", false},
    };
    for (const Case& c : cases) {
        for (bool older : {true, false}) {
            for (bool named : {false, true}) {
                SCOPED_TRACE(std::string(c.label) + (older ? ", over an older file" : "") +
                             (named ? ", named" : ", unnamed"));
                win::testing::MakeNamedFiles(named);
                TempFolder temp;
                SelfExtractor sfx(temp);
                if (older) WriteFile(temp / "big.bin", "my precious settings");
                sfx.Open(c.archive);
                EXPECT_EQ(sfx.Run(temp.path()), 2);
                EXPECT_THAT(sfx.Boxes(), ElementsAre(testing::StartsWith(c.box)));
                if (older)
                    EXPECT_EQ(ReadText(temp / "big.bin"), "my precious settings");
                else if (c.keptWhereNoneStood)
                    EXPECT_EQ(ReadText(temp / "big.bin"), data);
                else
                    EXPECT_FALSE(Exists(temp / "big.bin"));
                ExpectNoTemporaryFiles(temp.path());
            }
        }
    }
    win::testing::MakeNamedFiles(false);
}

// An existing folder that another user controls is refused before anything is written into it:
// the Unzip To folder (also as a link to it) or one below it that belongs to another user (root
// aside) or that anyone may change without being sticky. A sticky one, as /tmp is, and the
// user's own are written into.
TEST(Targets, AFolderAnotherUserControlsIsRefused) {
    const uid_t kOther = 65534; // nobody
    struct Case {
        const char* label;
        const char* folder; // relative to out/: "" is out/ itself, the Unzip To folder
        uid_t owner;        // 0: the user's own
        mode_t mode;
        bool refused;
    } cases[] = {
        {"the Unzip To folder, another user's", "", kOther, 0755, true},
        {"the Unzip To folder, a link to another user's", "", kOther, 0755, true},
        {"the Unzip To folder, anyone may change it", "", 0, 0777, true},
        {"the Unzip To folder, sticky", "", 0, 01777, false},
        {"the Unzip To folder, the user's own", "", 0, 0755, false},
        {"a folder below, another user's", "sub", kOther, 0755, true},
        {"a folder below, anyone may change it", "sub", 0, 0777, true},
        {"a folder below, sticky", "sub", 0, 01777, false},
    };
    bool root = geteuid() == 0;
    for (const Case& c : cases) {
        if (c.owner != 0 && !root) continue; // below, after the others
        SCOPED_TRACE(c.label);
        TempFolder temp;
        SelfExtractor sfx(temp);
        std::string folder = temp / (std::string(c.folder).empty() ? "out" : "out/sub");
        bool link = std::string(c.label).find("a link") != std::string::npos;
        std::string made = link ? temp / "theirs" : folder;
        ASSERT_EQ(Shell("mkdir -p " + Quoted(made) + " " + Quoted(temp / "out")), 0);
        if (link) {
            ASSERT_EQ(rmdir(folder.c_str()), 0);
            ASSERT_EQ(symlink(made.c_str(), folder.c_str()), 0);
        }
        ASSERT_EQ(chmod(made.c_str(), c.mode), 0);
        if (c.owner != 0) {
            ASSERT_EQ(chown(made.c_str(), c.owner, c.owner), 0);
        }
        ZipWriter zip;
        zip.Add({.name = "sub/f.txt", .data = "f"});
        zip.Add({.name = "g.txt", .data = "g"});
        sfx.Open(zip.Finish());
        EXPECT_EQ(sfx.Run(temp / "out"), c.refused ? 2 : 0);
        if (c.refused) {
            EXPECT_THAT(sfx.Boxes(),
                        ElementsAre("Folder " + folder +
                                    " belongs to another user or others may change it - aborting "
                                    "unzip operation"));
            EXPECT_THAT(ListTree(made), IsEmpty());
        } else {
            EXPECT_THAT(sfx.Boxes(), IsEmpty());
            EXPECT_EQ(ReadText(temp / "out/sub/f.txt"), "f");
        }
    }
    if (!root) GTEST_SKIP() << "another user's folders need root to make; those cases did not run";
}

// A file mapped into the program counts as a loaded module, found by the file it is, whatever
// the spelling of the folder: through a link, with "." or doubled separators, or relative.
TEST(InUse, IsTheSameFileHoweverTheFolderIsSpelled) {
    TempFolder temp;
    LoadedModule module(temp.path());
    ASSERT_TRUE(module.IsMapped());
    ASSERT_EQ(symlink((temp / "lib").c_str(), (temp / "linked").c_str()), 0);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(temp.path().c_str()), 0);
    for (const std::string& folder :
         {temp / "linked", temp / "lib/.", temp / "lib//", std::string("lib")}) {
        SCOPED_TRACE(folder);
        SelfExtractor sfx(temp, "wait box is in use by the system\nanswer OK\n");
        sfx::isWindows95 = 1;
        sfx.Open(OneEntry("module.so", "not the module"));
        EXPECT_EQ(sfx.Run(folder), 0);
        EXPECT_EQ(sfx::filesUnzipped, 0);
        EXPECT_THAT(sfx.ScriptErrors(), IsEmpty());
        EXPECT_EQ(ReadText(temp / "lib/module.so"), std::string(4096, 'm'));
    }
    ASSERT_EQ(chdir(previous), 0);
}

// A module is found as well when an entry before it went to the same folder, which the run then
// holds open: the Unzip To folder itself and a folder below it that was there before.
TEST(InUse, IsFoundInAFolderAnEntryBeforeOpened) {
    TempFolder temp;
    LoadedModule module(temp.path());
    ASSERT_TRUE(module.IsMapped());
    struct Case {
        std::string folder, first, module;
    } cases[] = {{temp / "lib", "first.txt", "module.so"},
                 {temp.path(), "lib/first.txt", "lib/module.so"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        SelfExtractor sfx(temp, "wait box is in use by the system\nanswer OK\n");
        sfx::isWindows95 = 1;
        ZipWriter zip;
        zip.Add({.name = c.first, .data = "first"});
        zip.Add({.name = c.module, .data = "not the module"});
        sfx.Open(zip.Finish());
        EXPECT_EQ(sfx.Run(c.folder), 0);
        EXPECT_EQ(sfx::filesUnzipped, 1);
        EXPECT_THAT(sfx.ScriptErrors(), IsEmpty());
        EXPECT_EQ(ReadText(temp / "lib/module.so"), std::string(4096, 'm'));
        EXPECT_EQ(ReadText(temp / "lib/first.txt"), "first");
        unlink((temp / "lib/first.txt").c_str());
    }
}
