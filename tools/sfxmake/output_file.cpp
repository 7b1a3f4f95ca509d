#include "tools/sfxmake/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/sfxmake/build_error.h"

namespace sfxmake {

namespace {

constexpr size_t kBufferSize = 1 << 20;

// The temporary file that a signal must remove; one build at a time owns it.
char pendingPath[4096];

extern "C" void RemovePendingAndDie(int signal) {
    if (pendingPath[0] != 0) unlink(pendingPath);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);
}

constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};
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

void StopWatching() {
    for (int i = 0; i < 3; ++i)
        sigaction(kWatched[i], &previous[i], nullptr);
    pendingPath[0] = 0;
}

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

} // namespace

OutputFile::OutputFile(const std::string& target) : target_(target) {
    struct stat info;
    if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw BuildError(target, "is a folder; give the name of the file to write");
    std::string pattern = FolderOf(target) + "/." + NameOf(target) + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // The signals wait until their handler knows the file, so none can leave it behind.
    sigset_t watched, before;
    sigemptyset(&watched);
    for (int signal : kWatched)
        sigaddset(&watched, signal);
    sigprocmask(SIG_BLOCK, &watched, &before);
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    int error = errno;
    if (fd_ >= 0) {
        temporary_ = name.data();
        WatchSignals(temporary_);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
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

void OutputFile::TruncateTo(uint64_t offset) {
    if (offset > position_) throw std::logic_error("TruncateTo past the end");
    Flush();
    if (ftruncate(fd_, static_cast<off_t>(offset)) != 0)
        throw BuildError(target_, "write error: " + SystemError());
    position_ = flushed_ = offset;
}

void OutputFile::Commit() {
    Flush();
    if (fchmod(fd_, 0755) != 0)
        throw BuildError(target_, "cannot make it executable: " + SystemError());
    if (fsync(fd_) != 0) throw BuildError(target_, "write error: " + SystemError());
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) throw BuildError(target_, "write error: " + SystemError());
    if (rename(temporary_.c_str(), target_.c_str()) != 0)
        throw BuildError(target_, "cannot put the file in place: " + SystemError());
    temporary_.clear();
    StopWatching();
}

} // namespace sfxmake
