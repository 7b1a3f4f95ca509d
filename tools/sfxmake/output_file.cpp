#include "tools/sfxmake/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/sfxmake/build_error.h"

namespace sfxmake {

namespace {

constexpr size_t kBufferSize = 1 << 20;

// The named temporary file that a signal must remove; one build at a time owns it.
char pendingPath[4096];

// Restricted to calls allowed in a signal handler, which is why the path is a plain array and not
// a string. Putting the default action back and raising the signal again ends the process by that
// signal, so its parent sees the true cause.
extern "C" void RemovePendingAndDie(int signal) {
    if (pendingPath[0] != 0) unlink(pendingPath);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);
}

constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};
// What each signal did before, in the order of kWatched, for StopWatching to put back.
struct sigaction previous[3];

// A signal that the builder was started to ignore (SIGINT in a background job) stays ignored.
void WatchSignals(const std::string& path) {
    if (path.size() >= sizeof pendingPath) return;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    struct sigaction action {};
    action.sa_handler = RemovePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        sigaction(kWatched[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) sigaction(kWatched[i], &action, nullptr);
    }
}

// Comes after the temporary name is renamed or removed; a signal in between makes the handler
// unlink a name that is already gone.
void StopWatching() {
    for (int i = 0; i < 3; ++i)
        sigaction(kWatched[i], &previous[i], nullptr);
    pendingPath[0] = 0;
}

// Runs step with the watched signals held back, so that none comes between a name appearing and
// its handler knowing it.
template <typename Step> void WithSignalsHeld(Step step) {
    sigset_t watched, before;
    sigemptyset(&watched);
    for (int signal : kWatched)
        sigaddset(&watched, signal);
    sigprocmask(SIG_BLOCK, &watched, &before);
    step();
    // Callers look at errno from the step afterwards, and sigprocmask could change it.
    int error = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
}

// "dist/app" gives "dist", "/app" gives "/" and "app" gives ".", so the result can be opened as a
// folder.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "dist/app" gives "dist/.app.tmp-". Staying in the target's folder keeps the later rename within
// one file system.
std::string TemporaryPattern(const std::string& target) {
    return FolderOf(target) + "/." + NameOf(target) + ".tmp-";
}

// File systems without unnamed files say so with one of these.
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

} // namespace

OutputFile::OutputFile(const std::string& target) : target_(target) {
    struct stat info;
    if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw BuildError(target, "is a folder; give the name of the file to write");
    // An unnamed file is linked into place through /proc, so it needs /proc.
    bool unnamed = access("/proc/self/fd", X_OK) == 0;
    if (unnamed) fd_ = open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0 && (!unnamed || NoUnnamedFiles(errno))) {
        std::string pattern = TemporaryPattern(target) + "XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        WithSignalsHeld([&] {
            fd_ = mkostemp(name.data(), O_CLOEXEC);
            if (fd_ < 0) return;
            temporary_ = name.data();
            WatchSignals(temporary_);
        });
    }
    if (fd_ < 0) throw BuildError(target, "cannot create a file in its folder: " + SystemError());
    buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        StopWatching();
    }
}

// Each pwrite continues where the last one stopped, as it may take fewer bytes than asked for.
// flushed_ moves on only once the whole buffer is written.
void OutputFile::Flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t put = pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                             static_cast<off_t>(flushed_ + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            throw BuildError(target_, "write error: " + SystemError());
        }
        done += static_cast<size_t>(put);
    }
    flushed_ += buffer_.size();
    buffer_.clear();
}

void OutputFile::Write(const void* bytes, size_t count) {
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        // At least 1, because a full buffer is flushed at once. A write of 3 MiB into an empty
        // buffer makes three flushes and leaves it empty.
        size_t room = kBufferSize - buffer_.size();
        size_t piece = count < room ? count : room;
        buffer_.insert(buffer_.end(), from, from + piece);
        from += piece;
        count -= piece;
        position_ += piece;
        if (buffer_.size() == kBufferSize) Flush();
    }
}

void OutputFile::WriteAt(uint64_t offset, const void* bytes, size_t count) {
    if (offset + count > position_) throw std::logic_error("WriteAt past the end");
    // The range may still lie in the buffer, and a later flush would then overwrite these bytes
    // with the old ones.
    Flush();
    size_t done = 0;
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (done < count) {
        ssize_t put = pwrite(fd_, from + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            throw BuildError(target_, "write error: " + SystemError());
        }
        done += static_cast<size_t>(put);
    }
}

void OutputFile::ReadAt(uint64_t offset, void* bytes, size_t count) {
    if (offset + count > position_) throw std::logic_error("ReadAt past the end");
    Flush();
    size_t done = 0;
    auto* to = static_cast<uint8_t*>(bytes);
    while (done < count) {
        ssize_t got = pread(fd_, to + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw BuildError(target_, "read error: " + SystemError());
        done += static_cast<size_t>(got);
    }
}

void OutputFile::TruncateTo(uint64_t offset) {
    if (offset > position_) throw std::logic_error("TruncateTo past the end");
    Flush();
    if (ftruncate(fd_, static_cast<off_t>(offset)) != 0)
        throw BuildError(target_, "write error: " + SystemError());
    // Both counts go back, so that the next Write continues at the cut.
    position_ = flushed_ = offset;
}

// An unnamed file gets the target's name directly when there is no file of that name; otherwise
// it gets a temporary name (watched, for the moment it exists) and is renamed over the target.
void OutputFile::LinkIntoPlace() {
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // The /proc entry is a symbolic link; the flag makes linkat link the open file behind it.
    // linkat does not replace an existing name, hence the detour by rename.
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST)
        throw BuildError(target_, "cannot put the file in place: " + SystemError());
    std::random_device random;
    for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
        std::string name = TemporaryPattern(target_) + std::to_string(random() % 1000000);
        int linked = -1;
        WithSignalsHeld([&] {
            linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
            if (linked != 0) return;
            temporary_ = name;
            WatchSignals(temporary_);
        });
        // A name that is taken leads to another random number, up to 100 tries; other errors end
        // the build.
        if (linked != 0 && errno != EEXIST)
            throw BuildError(target_, "cannot put the file in place: " + SystemError());
    }
    if (temporary_.empty()) throw BuildError(target_, "cannot put the file in place");
    if (rename(temporary_.c_str(), target_.c_str()) != 0)
        throw BuildError(target_, "cannot put the file in place: " + SystemError());
    // Cleared so that the destructor does not unlink it; had the rename failed, it would still be
    // set and be removed there.
    temporary_.clear();
    StopWatching();
}

void OutputFile::Commit() {
    Flush();
    if (fchmod(fd_, 0755) != 0)
        throw BuildError(target_, "cannot make it executable: " + SystemError());
    // The data reaches the disk before the name does, so a crash cannot leave the target's name on
    // a half-written file.
    if (fsync(fd_) != 0) throw BuildError(target_, "write error: " + SystemError());
    if (temporary_.empty()) {
        LinkIntoPlace();
    } else {
        if (rename(temporary_.c_str(), target_.c_str()) != 0)
            throw BuildError(target_, "cannot put the file in place: " + SystemError());
        temporary_.clear();
        StopWatching();
    }
    int fd = fd_;
    // Given up before close, so that the destructor does not close it a second time if this
    // throws.
    fd_ = -1;
    if (close(fd) != 0) throw BuildError(target_, "write error: " + SystemError());
}

} // namespace sfxmake
