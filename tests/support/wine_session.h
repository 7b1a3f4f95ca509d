// Running the Windows program under Wine: one session per test program, with its own X server
// (Xvfb on a display number it picks itself), its own WINEPREFIX, booted once, and a wineserver
// kept alive for the session, so that each run of the program starts in a fraction of a second.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "support/process.h"
#include "support/script_run.h"
#include "support/temp_folder.h"
#include "support/xvfb.h"

namespace tarvel_test {

// What a Wine session needs and this machine lacks, or "" when everything is there.
inline std::string WineMissing() {
    for (const char* tool : {"wine", "wineserver", "wineboot", "Xvfb"})
        if (Shell(std::string("command -v ") + tool + " >/dev/null 2>&1") != 0)
            return std::string(tool) + " is not installed (tools/install-deps installs it)";
    return "";
}

// Why the Windows program at exe cannot run under Wine here, or "" when it can.
inline std::string WindowsProgramMissing(const std::string& exe) {
    if (!std::filesystem::exists(exe))
        return "tarvel-sfx.exe was not built (it needs x86_64-w64-mingw32-g++, and the sanitizer "
               "build leaves it out)";
    return WineMissing();
}

// A Unix path as a Windows program under Wine sees it, through Wine's Z: drive.
inline std::string WindowsPath(const std::string& path) {
    std::string out = "Z:";
    for (char c : path)
        out += c == '/' ? '\\' : c;
    return out;
}

class WineSession {
  public:
    WineSession() {
        if (display_.number() < 0) return;
        environment_ = {
            {"WINEPREFIX", prefix_.path().string()},
            {"DISPLAY", display_.name()},
            {"WINEDEBUG", "-all"},
            // No Mono or Gecko: nothing here needs them, and their installers would ask.
            {"WINEDLLOVERRIDES", "mscoree,mshtml="},
            {"WINEARCH", "win64"},
        };
        // The server first, so that wineboot and every run after it use the same one; a server
        // already there for this prefix is a stale one (left by a test program that died on a
        // folder whose place on disk this one now has) and goes first. Booting is tried twice, as
        // a busy machine can fail it once. Xvfb has no window manager, for which Wine would wait a
        // second whenever a window goes away.
        for (int attempt = 0; attempt < 2 && !booted_; ++attempt) {
            Run("wineserver -k");
            booted_ =
                Run("wineserver -p") == 0 && Run("wineboot -i") == 0 &&
                Run("wine reg add 'HKCU\\Software\\Wine\\X11 Driver' /v Managed /d N /f") == 0;
        }
    }
    ~WineSession() {
        if (!environment_.empty()) Run("wineserver -k");
    }
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    bool Ready() const { return booted_; }
    // The variables every run in this session needs.
    const std::map<std::string, std::string>& Environment() const { return environment_; }
    std::string DriveC() const { return prefix_ / "drive_c"; }
    // A Windows program to run in this session, as RunScript takes it. The paths of the script
    // and the transcript reach it as they are: from a working folder on the Z: drive, Windows
    // reads "/tmp/..." as Z:\tmp\....
    Program Windows(const std::string& path) const { return {{wine_, path}, environment_}; }
    std::string Display() const { return display_.number() < 0 ? "" : display_.name(); }

    // Runs a shell command inside the session (wine reg, xdotool, ...); its exit status.
    int Run(const std::string& command) const {
        std::string line;
        for (const auto& [name, value] : environment_)
            line.append(name).append("=").append(Quoted(value)).append(" ");
        line.append(command).append(" >/dev/null 2>&1");
        return Shell(line);
    }

  private:
    static XvfbOptions LoggedTo(const std::string& log) {
        XvfbOptions options;
        options.log = log;
        return options;
    }
    // The launcher's path: RunProgram does not search PATH.
    static std::string FindWine() {
        const char* path = getenv("PATH");
        std::string folders = path != nullptr ? path : "/usr/bin:/bin";
        for (size_t start = 0; start <= folders.size();) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            std::string candidate = folders.substr(start, end - start) + "/wine";
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
        return "wine";
    }

    TempFolder prefix_;
    Xvfb display_{LoggedTo(prefix_ / "xvfb.log")};
    std::string wine_ = FindWine();
    std::map<std::string, std::string> environment_;
    bool booted_ = false;
};

// The session of this test program, booted on first use and ended when the program ends.
inline WineSession& SharedWineSession() {
    static WineSession session;
    return session;
}

} // namespace tarvel_test
