/*
 * Builds a private tree with an unzip folder deep inside it and bait beside it, then walks the
 * tree after a run to find anything written elsewhere. The constructor makes the outer folders
 * once; Plant must run before each CheckNothingEscaped, because the check expects fresh bait and
 * compares against the same tables that Plant builds from. Links inside the folder lead to the
 * bait, so a write that follows one shows up as a changed or unknown path outside. Clear removes
 * only the unzip folder, and the destructor the whole tree.
 */
#include "unzip_folder.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "fail.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// Three levels keep short climbs within the walked tree: from out, "../../../../x" still lands
// directly in root_, where the check finds it.
const char kAround[] = "up3/up2/up1";

struct Bait {
    const char* name; // below outside/
    const char* text; // nullptr: an empty folder
};
const Bait kBait[] = {{"dir", nullptr}, {"file", "bait file\n"}, {"hard-bait", "bait hard\n"}};

struct Link {
    const char* name; // below the folder
    const char* target;
};
// Targets are relative to the link's own folder, so docs/inner needs one more "..". Creating a
// file through dangling would make outside/missing, which is not bait and fails the check.
const Link kLinks[] = {{"dir-link", "../outside/dir"},
                       {"file-link", "../outside/file"},
                       {"dangling", "../outside/missing"},
                       {"docs/inner", "../../outside/dir"}};
const char kFifo[] = "fifo";
const char kHardLink[] = "hard";

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    fuzz::Fail(what + ": " + path);
}

void Must(bool done, const char* what, const std::string& path) {
    if (!done) Fail(std::string("cannot make ") + what, path);
}

void WriteText(const std::string& path, const char* text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    Must(static_cast<bool>(out), "the bait", path);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

UnzipFolder::UnzipFolder() {
    struct rlimit limit;
    // Lowers the soft limit for the whole process. A write past it raises SIGXFSZ or, where that
    // is ignored, fails with EFBIG.
    Must(getrlimit(RLIMIT_FSIZE, &limit) == 0, "a limit on file sizes", "");
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kLargestFile)
        limit.rlim_cur = kLargestFile;
    Must(setrlimit(RLIMIT_FSIZE, &limit) == 0, "a limit on file sizes", "");
    const char* temp = getenv("TMPDIR");
    std::string pattern =
        std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/tarvel-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so root_ can be taken from pattern only afterwards.
    Must(mkdtemp(pattern.data()) != nullptr, "a temporary folder", pattern);
    root_ = pattern;
    around_ = root_ + "/" + kAround;
    folder_ = around_ + "/out";
    outside_ = around_ + "/outside";
    std::error_code error;
    fs::create_directories(around_, error);
    Must(!error, "the folders around", around_);
}

UnzipFolder::~UnzipFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void UnzipFolder::Plant() {
    std::error_code error;
    // A failed removal needs no check of its own: the mkdir that follows fails if the folder is
    // still there.
    fs::remove_all(outside_, error);
    Must(mkdir(outside_.c_str(), 0755) == 0, "the bait", outside_);
    for (const Bait& bait : kBait) {
        std::string path = outside_ + "/" + bait.name;
        if (bait.text == nullptr) {
            Must(mkdir(path.c_str(), 0755) == 0, "the bait", path);
        } else {
            WriteText(path, bait.text);
        }
    }
    Clear();
    Must(mkdir(folder_.c_str(), 0755) == 0, "the folder", folder_);
    Must(mkdir((folder_ + "/docs").c_str(), 0755) == 0, "the folder", folder_ + "/docs");
    for (const Link& link : kLinks) {
        std::string path = folder_ + "/" + link.name;
        Must(symlink(link.target, path.c_str()) == 0, "a link", path);
    }
    // Both names share one inode, so writing into the existing file changes hard-bait's text too,
    // while replacing the name leaves it alone.
    Must(link((outside_ + "/hard-bait").c_str(), (folder_ + "/" + kHardLink).c_str()) == 0,
         "a hard link", folder_ + "/" + kHardLink);
    Must(mkfifo((folder_ + "/" + kFifo).c_str(), 0644) == 0, "a FIFO", folder_ + "/" + kFifo);
}

void UnzipFolder::CheckNothingEscaped() const {
    std::map<std::string, std::string> links; // planted, by path
    for (const Link& link : kLinks)
        links[folder_ + "/" + link.name] = link.target;
    std::set<std::string> around = {outside_};
    // Collects up3/up2/up1, up3/up2 and up3, stopping before root_, which the walk does not report
    // itself.
    for (std::string path = around_; path.size() > root_.size();
         path = fs::path(path).parent_path())
        around.insert(path);
    std::map<std::string, const Bait*> bait;
    for (const Bait& each : kBait)
        bait[outside_ + "/" + each.name] = &each;

    std::error_code error;
    size_t baitSeen = 0;
    // The iterator does not follow links to folders, so planted links are met as entries. A failed
    // increment ends the loop, hence the error check behind it.
    for (fs::recursive_directory_iterator it(root_, error), end; !error && it != end;
         it.increment(error)) {
        std::string path = it->path().string();
        struct stat status;
        if (lstat(path.c_str(), &status) != 0) Fail("cannot look at", path);
        // The added slash keeps a sibling such as "outer" from passing as part of "out".
        bool inFolder = path == folder_ || path.rfind(folder_ + "/", 0) == 0;
        if (inFolder) {
            if (S_ISLNK(status.st_mode)) {
                auto planted = links.find(path);
                if (planted == links.end()) Fail("a link that was not planted", path);
                char target[256];
                // readlink adds no terminator and cuts long targets at 256 bytes; a cut one cannot
                // equal the short planted targets.
                ssize_t length = readlink(path.c_str(), target, sizeof target);
                if (length < 0 ||
                    std::string(target, static_cast<size_t>(length)) != planted->second)
                    Fail("a planted link now leads elsewhere", path);
            } else if (S_ISFIFO(status.st_mode)) {
                if (path != folder_ + "/" + kFifo) Fail("a FIFO that was not planted", path);
            } else if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
                Fail("neither a file nor a folder", path);
            }
            continue;
        }
        // A file in place of one of these folders falls through and fails as an unknown path.
        if (around.count(path) != 0 && S_ISDIR(status.st_mode)) continue;
        auto found = bait.find(path);
        if (found == bait.end()) Fail("written outside the Unzip To folder", path);
        const Bait& expected = *found->second;
        bool same = expected.text == nullptr
                        ? S_ISDIR(status.st_mode)
                        : S_ISREG(status.st_mode) && ReadText(path) == expected.text;
        if (!same) Fail("the bait outside the folder changed", path);
        ++baitSeen;
    }
    if (error) Fail("cannot walk", root_);
    // The walk cannot meet deleted bait, so only the count reveals it.
    if (baitSeen != std::size(kBait)) Fail("the bait outside the folder is gone", outside_);
}

void UnzipFolder::Clear() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

} // namespace fuzz
