#include "support/xvfb.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace tarvel_test {

namespace {

// Start-up takes a few seconds on a loaded machine; this is how long a server may take to say
// which display it took.
constexpr auto kStartDeadline = std::chrono::seconds(60);

std::vector<std::string> Arguments(const XvfbOptions& options, int reportFd) {
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(reportFd), "-screen", "0",
                                     std::to_string(options.width) + "x" +
                                         std::to_string(options.height) + "x24",
                                     // No reset when the last client leaves: a client connecting
                                     // at that moment would be turned away.
                                     "-noreset"};
    args.insert(args.end(), {options.tcp ? "-listen" : "-nolisten", "tcp"});
    if (options.dpi > 0) args.insert(args.end(), {"-dpi", std::to_string(options.dpi)});
    if (!options.authFile.empty()) args.insert(args.end(), {"-auth", options.authFile});
    return args;
}

// The display number as the server writes it: digits, then a line feed in a write of its own.
// The pipe stays open until the line feed, since a server whose second write fails exits.
int ReadDisplayNumber(int fd) {
    std::string digits;
    auto end = std::chrono::steady_clock::now() + kStartDeadline;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        struct pollfd wait = {fd, POLLIN, 0};
        char c;
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) != 1 ||
            read(fd, &c, 1) != 1) {
            return -1; // the server ended, or took too long
        }
        if (c == '\n') return digits.empty() ? -1 : std::stoi(digits);
        digits += c;
    }
}

} // namespace

Xvfb::Xvfb(const XvfbOptions& options) {
    // Two servers starting at the same moment may both try one number, and one of them then gives
    // up; it is started again.
    for (int attempt = 0; attempt < 5 && number_ < 0; ++attempt)
        if (!TryStart(options)) Kill();
    EXPECT_GE(number_, 0) << "Xvfb did not start";
}

bool Xvfb::TryStart(const XvfbOptions& options) {
    int report[2];
    if (pipe(report) != 0) return false;
    std::vector<std::string> args = Arguments(options, report[1]);
    pid_ = fork();
    if (pid_ == 0) {
        close(report[0]);
        // The server ends with the test program, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int quiet = open("/dev/null", O_WRONLY);
        int log = options.log.empty()
                      ? quiet
                      : open(options.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(quiet, 1);
        dup2(log < 0 ? quiet : log, 2);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(report[1]);
    if (pid_ > 0) number_ = ReadDisplayNumber(report[0]);
    close(report[0]);
    return number_ >= 0;
}

void Xvfb::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

} // namespace tarvel_test
