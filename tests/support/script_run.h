// Runs a self-extracting file (or the bare program) as its own process under the script front
// end: steps in, transcript out, exit code.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/transcript.h"

namespace tarvel_test {

// What to start: the command words (a native file is its own path; a launcher goes in front of
// the file) and the settings it needs besides those of the run.
struct Program {
    std::vector<std::string> command;
    std::map<std::string, std::string> environment = {};
};

// A file that runs as it is on this machine.
Program Native(const std::string& path);

struct ScriptRun {
    int exitCode = -1;
    Transcript transcript; // one line per event
    std::string stderrText;

    bool Has(const std::string& line) const;
    std::string Joined() const; // the transcript, for failure messages
};

// Runs program under the script front end with the given steps in folder (its working
// directory), with extra environment settings (an empty value unsets the variable). The steps
// and the transcript are kept outside folder, so that folder holds only what the program made.
// Gives up after timeoutSeconds; a program that dies of a signal fails the test.
ScriptRun RunScript(const Program& program, const std::string& steps, const std::string& folder,
                    const std::map<std::string, std::string>& environment = {},
                    unsigned timeoutSeconds = 60);
inline ScriptRun RunScript(const std::string& path, const std::string& steps,
                           const std::string& folder,
                           const std::map<std::string, std::string>& environment = {},
                           unsigned timeoutSeconds = 60) {
    return RunScript(Native(path), steps, folder, environment, timeoutSeconds);
}

// Fails the test for every script-error line: a scenario whose steps did not fit what the
// program showed has not tested what it meant to.
void ExpectStepsFitted(const ScriptRun& run, const std::string& label = "");

} // namespace tarvel_test
