// Archives made by real tools from a tree the test writes, each extracted by this program and by
// unzip: the two must write the same files, bytes and times (unzip also makes the empty folders
// of directory entries, which this program never makes). Archives written to a pipe end the run
// with a message and write nothing outside the folder.
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archive/entry.h"
#include "run_fixture.h"
#include "support/process.h"

using namespace fixture;

namespace {

// Even seconds, so that the two-second MS-DOS time holds every stamp exactly.
constexpr time_t kStamp = 1700000000;

void Stamp(const std::string& path, time_t when) {
    struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

std::string Words(size_t size) {
    static const char* words[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ", "zeta "};
    std::string out;
    for (size_t i = 0; out.size() < size; ++i)
        out += words[(i * 7 + i / 5) % 6];
    out.resize(size);
    return out;
}

// The tree every tool packs: sizes around the 2048-byte pieces, text and noise, nested and
// empty folders.
void WriteSourceTree(const std::string& root) {
    const std::map<std::string, std::string> files = {
        {"readme.txt", Words(10000)},
        {"empty.txt", ""},
        {"one.txt", "1"},
        {"docs/guide.txt", Words(5000)},
        {"docs/piece.bin", Noise(2048, 4)},
        {"docs/deep/noise.bin", Noise(70000, 5)},
        {"docs/deep/mixed.bin", Noise(3000, 6) + Words(40000) + Noise(2049, 7)},
        {"data/table.csv", Words(200000)},
    };
    for (const char* folder : {"", "/docs", "/docs/deep", "/data", "/emptydir", "/docs/empty"})
        mkdir((root + folder).c_str(), 0777);
    time_t when = kStamp;
    for (const auto& [name, data] : files) {
        WriteFile(root + "/" + name, data);
        Stamp(root + "/" + name, when += 2 * 3607); // hours apart, across the day
    }
}

struct Snapshot {
    std::map<std::string, std::string> files; // name -> bytes
    std::map<std::string, int64_t> times;
    std::vector<std::string> folders;
};

Snapshot Take(const std::string& root) {
    Snapshot shot;
    for (const std::string& name : ListTree(root)) {
        if (name.back() == '/') {
            shot.folders.push_back(name);
        } else {
            shot.files[name] = ReadText(root + "/" + name);
            shot.times[name] = ModifiedAt(root + "/" + name);
        }
    }
    return shot;
}

void ExpectSameTree(const std::string& ours, const std::string& theirs) {
    Snapshot a = Take(ours);
    Snapshot b = Take(theirs);
    ASSERT_FALSE(b.files.empty());
    EXPECT_EQ(a.files.size(), b.files.size());
    for (const auto& [name, bytes] : b.files) {
        auto it = a.files.find(name);
        if (it == a.files.end()) {
            ADD_FAILURE() << name << " is missing";
            continue;
        }
        EXPECT_TRUE(it->second == bytes) << name << " differs";
        EXPECT_EQ(a.times[name], b.times[name]) << name;
    }
    // Every folder of ours is one of unzip's; those we lack are the empty ones.
    for (const std::string& folder : a.folders)
        EXPECT_THAT(b.folders, testing::Contains(folder));
    for (const std::string& folder : b.folders) {
        if (std::find(a.folders.begin(), a.folders.end(), folder) != a.folders.end()) continue;
        EXPECT_TRUE(ListTree(theirs + "/" + folder).empty()) << folder << " is not empty";
    }
}

class RealTools : public testing::Test {
  protected:
    void SetUp() override {
        // A zone with summer time, so that a time taken as UTC shows.
        setenv("TZ", "America/New_York", 1);
        tzset();
        WriteSourceTree(temp / "src");
        Stamp(temp / "src", kStamp);
    }

    std::string InSource(const std::string& command) {
        return "cd " + Quoted(temp / "src") + " && " + command;
    }

    // Extracts archive with this program and with unzip and compares the trees.
    void ExpectSameAsUnzip(const std::string& archive) {
        SelfExtractor sfx(temp);
        std::string bytes = ReadText(archive);
        ASSERT_FALSE(bytes.empty()) << archive;
        sfx.Open(Bytes(bytes.begin(), bytes.end()));
        EXPECT_EQ(sfx.Run(temp / "ours"), 0);
        EXPECT_THAT(sfx.Boxes(), testing::IsEmpty());
        EXPECT_EQ(sfx::filesUnzipped, 8);
        ASSERT_EQ(Shell("unzip -qq " + Quoted(archive) + " -d " + Quoted(temp / "theirs")), 0);
        ExpectSameTree(temp / "ours", temp / "theirs");
    }

    TempFolder temp;
};

const char kMakeWithPython[] = R"(python3 - "$@" <<'EOF'
import os, sys, zipfile
archive, method, folders = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
with zipfile.ZipFile(archive, "w", compression=method, compresslevel=None) as z:
    for root, dirs, files in sorted(os.walk(".")):
        dirs.sort()
        if folders and root != ".":
            z.write(root)
        for name in sorted(files):
            z.write(os.path.join(root, name))
EOF
)";

} // namespace

TEST_F(RealTools, InfoZipAtEveryLevel) {
    struct Case {
        const char* label;
        const char* options;
    } cases[] = {
        {"stored", "-0"},
        {"fastest", "-1"},
        {"default", "-6"},
        {"best", "-9"},
        {"best without folder entries", "-9 -D"},
        {"stored without folder entries", "-0 -D"},
        {"ZIP64 records throughout", "-9 -fz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string archive = temp / "z.zip";
        ASSERT_EQ(
            Shell(InSource(std::string("zip -qr ") + c.options + " " + Quoted(archive) + " .")), 0);
        ExpectSameAsUnzip(archive);
        ASSERT_EQ(Shell("rm -rf " + Quoted(temp / "ours") + " " + Quoted(temp / "theirs") + " " +
                        Quoted(archive)),
                  0);
    }
}

TEST_F(RealTools, PythonZipfileStoredAndDeflated) {
    for (int method : {0, 8}) {
        for (int folders : {0, 1}) {
            SCOPED_TRACE(std::to_string(method) + (folders ? " with folder entries" : ""));
            std::string archive = temp / "p.zip";
            std::string script = temp / "make.sh";
            WriteFile(script, kMakeWithPython);
            ASSERT_EQ(Shell(InSource("sh " + Quoted(script) + " " + Quoted(archive) + " " +
                                     std::to_string(method) + " " + std::to_string(folders))),
                      0);
            ExpectSameAsUnzip(archive);
            ASSERT_EQ(Shell("rm -rf " + Quoted(temp / "ours") + " " + Quoted(temp / "theirs") +
                            " " + Quoted(archive)),
                      0);
        }
    }
}

// Sizes in a ZIP64 block of every local header, as Python writes them when told to.
TEST_F(RealTools, PythonZipfileForcedZip64) {
    std::string archive = temp / "p.zip";
    std::string script = temp / "make.py";
    WriteFile(script, R"(import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in sorted(os.walk(".")):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            with open(path, "rb") as source, z.open(path[2:], "w", force_zip64=True) as entry:
                entry.write(source.read())
)");
    ASSERT_EQ(Shell(InSource("python3 " + Quoted(script) + " " + Quoted(archive))), 0);
    ExpectSameAsUnzip(archive);
}

TEST_F(RealTools, SevenZipBest) {
    std::string archive = temp / "s.zip";
    ASSERT_EQ(Shell(InSource("7z a -tzip -mx=9 " + Quoted(archive) + " . >/dev/null")), 0);
    ExpectSameAsUnzip(archive);
}

// Written to a pipe, these archives leave the local sizes and CRC zero and put them in data
// descriptors. Taken raw, the walk stops with message 19 or 20, and nothing lands outside the
// folder.
TEST_F(RealTools, PipeWrittenArchivesEndTheRunCleanly) {
    struct Case {
        const char* label;
        std::string command; // writes the archive to standard output
    } cases[] = {
        {"Info-ZIP to a pipe", "zip -qr - ."},
        {"Info-ZIP stored to a pipe", "zip -qr0 - ."},
        {"Python zipfile on an unseekable stream",
         "python3 -c \"import os,sys,zipfile\n"
         "z=zipfile.ZipFile(sys.stdout.buffer,'w',zipfile.ZIP_DEFLATED)\n"
         "[z.write(os.path.join(r,f)) for r,d,fs in sorted(os.walk('.')) for f in sorted(fs)]\n"
         "z.close()\""},
        {"bsdtar", "bsdtar --format zip -cf - ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string archive = temp / "pipe.zip";
        ASSERT_EQ(Shell(InSource(c.command + " | cat > " + Quoted(archive))), 0);
        SelfExtractor sfx(temp);
        std::string bytes = ReadText(archive);
        sfx.Open(Bytes(bytes.begin(), bytes.end()));
        auto before = ListTree(temp.path());
        EXPECT_EQ(sfx.Run(temp / "ours"), 2);
        auto boxes = sfx.Boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_THAT(boxes.back(),
                    testing::AnyOf(testing::StartsWith("ZIP damaged: file "),
                                   testing::StrEq("Invalid ZIP header.  Possible cause: "
                                                  "file transfer error.")));
        EXPECT_EQ(sfx::outputFile, 0);
        for (const std::string& name : ListTree(temp.path())) {
            if (name.rfind("ours/", 0) == 0 || name == "transcript.txt") continue;
            EXPECT_THAT(before, testing::Contains(name)) << "written outside the folder";
        }
        std::remove((temp / "transcript.txt").c_str());
        ASSERT_EQ(Shell("rm -rf " + Quoted(temp / "ours") + " " + Quoted(archive)), 0);
    }
}
