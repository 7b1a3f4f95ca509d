/*
 * Starts other programs for tests and turns their wait status into plain numbers. The Shell
 * functions go through std::system, while RunProgram forks and executes the program directly, so
 * its arguments need no quoting. Captured output goes to files in a TempFolder that lives until
 * they are read back. HeldStill pauses a process that is already running and resumes it on
 * destruction.
 */
#include "support/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/temp_folder.h"

namespace tarvel_test {

// A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ShellRun Shell(const std::string& folder, const std::string& command) {
    TempFolder captured;
    std::string out = captured / "out", err = captured / "err";
    // The parentheses make the redirections cover the whole of command, even when it is a list
    // such as "a; b".
    std::string line = "cd " + Quoted(folder) + " && ( " + command + " ) >" + Quoted(out) + " 2>" +
                       Quoted(err) + " </dev/null";
    int status = std::system(line.c_str());
    ShellRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

ProgramRun RunProgram(const std::vector<std::string>& command, const std::string& folder,
                      const std::map<std::string, std::string>& environment,
                      unsigned timeoutSeconds) {
    TempFolder captured;
    std::string errors = captured / "stderr";
    // These pointers borrow the strings of command, and execv needs the null pointer at the end.
    std::vector<char*> arguments;
    for (const std::string& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, value] : environment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        int in = open("/dev/null", O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit leaves without running the exit handlers or flushing the stdio buffers that the
        // child copied from the test process.
        if (chdir(folder.c_str()) != 0 || in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // A pending alarm survives execv, so SIGALRM ends a program that keeps the default action,
        // and the parent sees it in run.signal.
        alarm(timeoutSeconds);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    // Without the retry, an interrupted wait would leave status at 0, which reads as a clean exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.err = ReadText(errors);
    return run;
}

HeldStill::HeldStill(pid_t pid) : pid_(pid) {
    // Never 0 or -1, which would stop the process group or every process of the user.
    if (pid_ <= 0) {
        ADD_FAILURE() << "no process to hold";
        return;
    }
    EXPECT_EQ(kill(pid_, SIGSTOP), 0) << "no process " << pid_;
    // The state after the name in /proc/PID/stat: 'T' once stopped.
    auto stopped = [&] {
        std::string stat = ReadText("/proc/" + std::to_string(pid_) + "/stat");
        // The name may itself contain ')', so the last one counts: in "42 (a) b) T" the state is
        // two characters after it. An empty read, as when the process is gone, also ends the wait.
        size_t close = stat.rfind(')');
        return close == std::string::npos || stat.substr(close + 2, 1) == "T";
    };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stopped() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

HeldStill::~HeldStill() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

} // namespace tarvel_test
