// The two programs that the scenario table runs against: the Linux program as it runs here, and
// the Windows program under Wine. What differs between them is said here once: how a file is
// built for it and started, how it writes a path, and where Run Tarvel finds the program that the
// desktop associates with ZIP files.
#pragma once

#include <map>
#include <string>

#include "support/script_run.h"
#include "support/temp_folder.h"

namespace tarvel_test {

class Target {
  public:
    virtual ~Target() = default;

    virtual bool IsWindows() const = 0;
    // "" when the program can run here; else why not (the row is skipped, or fails where CI
    // requires the Windows tests).
    virtual std::string Unavailable() const = 0;
    // "" when what the program runs in came up (Wine's session); else what failed.
    virtual std::string StartProblem() const = 0;
    // The builder's --target word.
    virtual const char* BuilderTarget() const = 0;
    // A path of this machine as the program takes and writes it.
    virtual std::string ProgramPath(const std::string& path) const = 0;
    // What a leading "~" of a folder stands for in a run in folder: HOME on Linux (kept in the
    // test's folder), the user's profile folder on Windows.
    virtual std::string HomeFolder(const TempFolder& folder) const = 0;
    // Runs the file in folder with the steps, the environment of a person's session besides.
    virtual ScriptRun Run(const std::string& file, const std::string& steps,
                          const TempFolder& folder,
                          const std::map<std::string, std::string>& environment) const = 0;
    // Starts the file with arguments (shell words) in folder as a script, a container build or a
    // console starts it: no terminal, input from /dev/null, on Linux no display. The run's
    // transcript is what it wrote: "out LINE" for each line of standard output, then "err LINE"
    // for each line of standard error.
    virtual ScriptRun Started(const std::string& file, const std::string& arguments,
                              const TempFolder& folder,
                              const std::map<std::string, std::string>& environment) const = 0;
    // Installs an archiver where this target's archivers are installed (a program that writes its
    // arguments, each in brackets, to the file that the variable ARGS_OUT names) and makes it the
    // desktop's program for ZIP files, until Dissociate.
    virtual void AssociateArchiver(const TempFolder& folder) const = 0;
    virtual void Dissociate() const = 0;
};

const Target& LinuxTarget();
const Target& WindowsTarget();

} // namespace tarvel_test
