/*
 * Gives the scenario rows one interface for running a built self-extracting file natively on Linux
 * or under Wine. Run drives the file through a steps script with RunScript, while Started launches
 * it through a shell line and reshapes the captured output into the same ScriptRun form, so both
 * can be judged alike. The Linux side keeps its settings in the test's folder. The Windows side
 * works in one Wine session shared by the rows, so AssociateArchiver there must be followed by
 * Dissociate, which Stage's destructor calls.
 */
#include "scenarios/scenario_target.h"

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/files.h"
#include "support/process.h"
#include "support/wine_session.h"

namespace tarvel_test {

namespace {

// What a started program wrote, as Started gives it.
ScriptRun Written(const ShellRun& shell) {
    // Standard output comes first as a block, then standard error, so the order in which the
    // program mixed the two is not kept. Output "a\r\nb\n" with error "c" becomes "out a", "out
    // b", "err c".
    ScriptRun run;
    run.exitCode = shell.exitCode;
    run.stderrText = shell.err;
    for (const auto& [prefix, text] :
         {std::pair{"out ", &shell.out}, std::pair{"err ", &shell.err}}) {
        for (size_t start = 0; start < text->size();) {
            size_t end = text->find('\n', start);
            // A last line without a newline still counts. After a final newline start equals the
            // size and the loop ends, so no empty extra line appears, though blank lines in
            // between stay as a bare prefix.
            if (end == std::string::npos) end = text->size();
            std::string line = text->substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            run.transcript.push_back(prefix + line);
            start = end + 1;
        }
    }
    return run;
}

class OnLinux : public Target {
  public:
    bool IsWindows() const override { return false; }
    std::string Unavailable() const override { return ""; }
    std::string StartProblem() const override { return ""; }
    const char* BuilderTarget() const override { return "linux"; }
    std::string ProgramPath(const std::string& path) const override { return path; }
    std::string HomeFolder(const TempFolder& folder) const override { return folder / "home"; }

    ScriptRun Run(const std::string& file, const std::string& steps, const TempFolder& folder,
                  const std::map<std::string, std::string>& environment) const override {
        std::map<std::string, std::string> settings = IsolatedEnvironment(folder);
        // Applied second, so a row's setting replaces the isolated one of the same name.
        for (const auto& [name, value] : environment)
            settings[name] = value;
        return RunScript(file, steps, folder, settings);
    }

    // A session of its own (setsid), and env's -u before its settings.
    ScriptRun Started(const std::string& file, const std::string& arguments,
                      const TempFolder& folder,
                      const std::map<std::string, std::string>& environment) const override {
        std::map<std::string, std::string> settings = IsolatedEnvironment(folder);
        for (const auto& [name, value] : environment)
            settings[name] = value;
        // Two strings, because the map mixes both kinds and env reads options only up to the first
        // NAME=value. An empty value means unset here: A="" and B=x give the options -u A, then
        // the quoted B=x. A row that sets DISPLAY still gets it, as env assigns after unsetting.
        std::string unset = "env -u DISPLAY -u TARVEL_SFX_UI", set;
        for (const auto& [name, value] : settings) {
            if (value.empty())
                unset.append(" -u ").append(name);
            else
                set.append(" ").append(Quoted(name + "=" + value));
        }
        // With -w setsid waits and passes on the program's exit status even when it has to fork.
        // The arguments stay unquoted because they are already shell words.
        return Written(Shell(folder.path().string(),
                             unset + set + " setsid -w " + Quoted(file) + " " + arguments));
    }

    // WIN.INI's [extensions] line, which IsolatedEnvironment keeps in the test's folder.
    void AssociateArchiver(const TempFolder& folder) const override {
        std::string archiver = folder / "bin/arc";
        // Records each argument in brackets, so "a b" and "c" give [a b][c] and word boundaries
        // can be checked. The row's environment must name the output file in ARGS_OUT.
        PutFile(archiver,
                "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$ARGS_OUT\"\n",
                0755);
        PutFile(folder / "win.ini", "[extensions]\nzip=" + archiver + "\n");
    }
    void Dissociate() const override {}
};

// The association lives in the session's registry, shared by every row, so it is taken back.
class OnWindows : public Target {
  public:
    bool IsWindows() const override { return true; }
    std::string Unavailable() const override { return WindowsProgramMissing(TARVEL_SFX_EXE); }
    std::string StartProblem() const override {
        const WineSession& session = SharedWineSession();
        // Display is looked at only when the session is not ready, to tell which stage of the
        // start failed.
        if (session.Ready()) return "";
        return session.Display().empty() ? "Xvfb gave no display" : "Wine could not be booted";
    }
    const char* BuilderTarget() const override { return "windows"; }
    std::string ProgramPath(const std::string& path) const override { return WindowsPath(path); }
    // Wine names the profile folder after the user who runs it.
    std::string HomeFolder(const TempFolder&) const override {
        const passwd* user = getpwuid(getuid());
        return SharedWineSession().DriveC() + "/users/" + (user != nullptr ? user->pw_name : "");
    }

    ScriptRun Run(const std::string& file, const std::string& steps, const TempFolder& folder,
                  const std::map<std::string, std::string>& environment) const override {
        return RunScript(SharedWineSession().Windows(file), steps, folder, environment, 120);
    }

    ScriptRun Started(const std::string& file, const std::string& arguments,
                      const TempFolder& folder,
                      const std::map<std::string, std::string>& environment) const override {
        std::string line;
        // The row's settings come last, and in a shell line the later assignment of a name wins.
        // Unlike on Linux, an empty value sets the variable to empty instead of removing it.
        for (const auto& settings : {SharedWineSession().Environment(), environment})
            for (const auto& [name, value] : settings)
                line.append(name).append("=").append(Quoted(value)).append(" ");
        return Written(
            Shell(folder.path().string(), line + "wine " + Quoted(file) + " " + arguments));
    }

    // As archivers install themselves: under Program Files, with a quoted path in the command.
    void AssociateArchiver(const TempFolder&) const override {
        const WineSession& session = SharedWineSession();
        std::string folder = session.DriveC() + "/Program Files/Tarvel Test Arc";
        std::filesystem::create_directories(folder);
        // The folder outlives the row, so a second association would throw here without
        // overwriting.
        std::filesystem::copy_file(TARVEL_RECORD_ARGS_EXE, folder + "/arc.exe",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(session.Run("wine reg add 'HKCR\\.zip' /ve /d TarvelTest.Arc /f"), 0);
        // The single quotes keep the shell off the backslashes, while the inner double quotes
        // become part of the stored command, so paths with spaces stay whole.
        ASSERT_EQ(session.Run("wine reg add 'HKCR\\TarvelTest.Arc\\shell\\open\\command' /ve /d "
                              "'\"C:\\Program Files\\Tarvel Test Arc\\arc.exe\" \"%1\"' /f"),
                  0);
    }
    void Dissociate() const override {
        const WineSession& session = SharedWineSession();
        // Results are ignored, since this also runs after rows that associated nothing, when the
        // keys do not exist.
        session.Run("wine reg delete 'HKCR\\.zip' /f");
        session.Run("wine reg delete 'HKCR\\TarvelTest.Arc' /f");
    }
};

} // namespace

const Target& LinuxTarget() {
    // Built on first call and kept until the program exits, so the Target pointers in ScenarioCase
    // stay valid.
    static const OnLinux target;
    return target;
}

const Target& WindowsTarget() {
    static const OnWindows target;
    return target;
}

} // namespace tarvel_test
