// Running real programs from tests: shell commands for the archive tools, and the self-extractor
// itself under the script front end.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace tarvel_test {

// Runs a command through /bin/sh; returns its exit status (-1 if it did not exit normally).
inline int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Quotes text for /bin/sh.
inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A Unix path as a Windows program under Wine sees it, through Wine's Z: drive.
inline std::string WindowsPath(const std::string& path) {
    std::string out = "Z:";
    for (char c : path)
        out += c == '/' ? '\\' : c;
    return out;
}

struct ScriptRun {
    int exitCode = -1;
    std::vector<std::string> transcript; // one line per event
    std::string stderrText;

    bool Has(const std::string& line) const {
        for (const std::string& l : transcript)
            if (l == line) return true;
        return false;
    }
    std::string Joined() const {
        std::string all;
        for (const std::string& l : transcript)
            all += l + "\n";
        return all;
    }
};

// Runs program under the script front end with the given steps, in folder (its working
// directory), with extra environment settings (an empty value unsets the variable). Gives up
// after timeoutSeconds. With kUnderWine the program is a Windows program run by Wine, given its
// paths in the form Wine's Z: drive shows them; the environment must then hold the session's
// variables (support/wine_session.h).
enum class Runner { kDirect, kUnderWine };

inline ScriptRun RunScript(const std::string& program, const std::string& steps,
                           const TempFolder& folder,
                           const std::map<std::string, std::string>& environment = {},
                           unsigned timeoutSeconds = 60, Runner runner = Runner::kDirect) {
    std::string script = folder / "steps.script";
    std::string transcript = folder / "transcript.txt";
    std::string errors = folder / "stderr.txt";
    WriteFile(script, steps);
    std::remove(transcript.c_str());
    pid_t child = fork();
    if (child == 0) {
        setenv("TARVEL_SFX_UI", "script", 1);
        bool underWine = runner == Runner::kUnderWine;
        auto pathFor = [&](const std::string& path) {
            return underWine ? WindowsPath(path) : path;
        };
        setenv("TARVEL_SFX_SCRIPT", pathFor(script).c_str(), 1);
        setenv("TARVEL_SFX_TRANSCRIPT", pathFor(transcript).c_str(), 1);
        for (const auto& [name, value] : environment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        if (chdir(folder.path().c_str()) != 0) _exit(126);
        if (freopen(errors.c_str(), "w", stderr) == nullptr) _exit(126);
        if (freopen("/dev/null", "r", stdin) == nullptr) _exit(126);
        alarm(timeoutSeconds);
        if (underWine)
            execlp("wine", "wine", program.c_str(), static_cast<char*>(nullptr));
        else
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ScriptRun run;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (WIFSIGNALED(status)) ADD_FAILURE() << program << " died of signal " << WTERMSIG(status);
    std::ifstream in(transcript);
    for (std::string line; std::getline(in, line);)
        run.transcript.push_back(line);
    std::ifstream err(errors);
    std::stringstream text;
    text << err.rdbuf();
    run.stderrText = text.str();
    return run;
}

} // namespace tarvel_test
