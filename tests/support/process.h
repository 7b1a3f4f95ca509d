// Running programs and shell lines from tests: the archive tools, the builder, the self-extractor.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvel_test {

// Quotes text as one word for /bin/sh.
std::string Quoted(const std::string& text);

// Runs a shell line through /bin/sh with the test's own output; returns its exit status (-1 when
// it did not exit normally).
int Shell(const std::string& command);

struct ShellRun {
    int exitCode = -1; // 128 + the signal's number when a signal ended it
    std::string out;
    std::string err;
};

// Runs a shell line in folder, with no input and its output and errors captured.
ShellRun Shell(const std::string& folder, const std::string& command);

struct ProgramRun {
    int exitCode = -1; // -1 when the program did not exit normally
    int signal = 0;    // the signal that ended it, 0 when it exited
    std::string err;   // what it wrote on standard error
};

// Runs command (the program and its arguments, no shell) in folder with standard input from
// /dev/null, its output discarded and its errors captured. environment adds settings to the
// test's own; an empty value unsets the variable. The program is killed after timeoutSeconds.
ProgramRun RunProgram(const std::vector<std::string>& command, const std::string& folder,
                      const std::map<std::string, std::string>& environment = {},
                      unsigned timeoutSeconds = 60);

// A running program stopped (SIGSTOP) for as long as this lives, so that what a test does meanwhile
// cannot race it: input sent to it waits until it goes on, as for a busy program that does not
// read. Made once the kernel has stopped it.
class HeldStill {
  public:
    explicit HeldStill(pid_t pid);
    ~HeldStill();
    HeldStill(const HeldStill&) = delete;
    HeldStill& operator=(const HeldStill&) = delete;

  private:
    pid_t pid_;
};

} // namespace tarvel_test
