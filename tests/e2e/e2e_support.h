// Self-extracting files built with the builder and run as separate processes under the script
// front end, and the transcript they leave, read back.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"
#include "support/script_run.h"
#include "support/sfx_build.h"
#include "support/temp_folder.h"
#include "support/transcript.h"

namespace tarvel_test {

// The environment of every run: the Windows directory (HOME), WIN.INI and the desktop's MIME
// associations inside the test's folder, no TEMP unless a test sets one.
inline std::map<std::string, std::string> IsolatedEnvironment(const TempFolder& folder) {
    std::filesystem::create_directories(folder / "home");
    return {
        {"HOME", folder / "home"},
        {"TEMP", ""},
        {"temp", ""},
        {"TARVEL_SFX_WIN_INI", folder / "win.ini"},
        {"XDG_CONFIG_HOME", folder / "xdg/config"},
        {"XDG_CONFIG_DIRS", folder / "xdg/etc"},
        {"XDG_DATA_HOME", folder / "xdg/data"},
        {"XDG_DATA_DIRS", folder / "xdg/share"},
        {"TARVEL_SFX_NO_3D_CONTROLS", ""},
    };
}

// A small tree with a text, a binary and a script that a command can run, zipped by Info-ZIP.
struct Fixture {
    TempFolder folder;
    std::string tree = folder / "tree";
    std::string zip = folder / "input.zip";
    std::map<std::string, std::string> environment = IsolatedEnvironment(folder);

    Fixture() {
        PutFile(tree + "/readme.txt", "Read me first.\n");
        std::string binary;
        for (int i = 0; i < 5000; ++i)
            binary += static_cast<char>((i * 7919) >> 3);
        PutFile(tree + "/data/table.bin", binary);
        PutFile(tree + "/setup.sh", "pwd > ran-here.txt\n");
        EXPECT_EQ(Shell("cd " + Quoted(tree) + std::string(" && zip -q -r ") + Quoted(zip) + " ."),
                  0);
    }

    std::string Build(const SfxOptions& options = {}, const std::string& name = "setup.exe") {
        return BuildSfx(folder / name, {zip}, options);
    }
    ScriptRun Run(const std::string& program, const std::string& steps) {
        return RunScript(program, steps, folder, environment);
    }
};

// Changes the first byte of text inside a built file.
inline void DamageAt(const std::string& path, const std::string& text) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    ASSERT_NE(at, bytes.end()) << text;
    *at ^= 0x20;
    WriteFile(path, bytes);
}

// Changes the last byte that the self-check covers, where the archive begins.
inline void DamageCoveredRegion(const std::string& path) {
    ShellRun list = Shell("/", Quoted(TARVEL_SFX_MAKE) + " --list " + Quoted(path));
    const std::string covered = "program and settings: ";
    size_t at = list.out.find(covered);
    ASSERT_NE(at, std::string::npos) << list.out;
    std::vector<uint8_t> bytes = ReadBytes(path);
    bytes[std::stoul(list.out.substr(at + covered.size())) - 1] ^= 0x21;
    WriteFile(path, bytes);
}

// A script that starts program after a shell command that sets up its process ("umask 000",
// "ulimit -n 20"), as a person's shell would.
inline std::string StartedAfter(const std::string& program, const std::string& setUp) {
    std::string script = program + ".started.sh";
    PutFile(script, "#!/bin/sh\n" + setUp + "\nexec " + Quoted(program) + "\n", 0755);
    return script;
}

// True when two trees hold the same files with the same bytes.
inline bool SameTree(const std::string& a, const std::string& b) {
    return Shell("diff -r " + Quoted(a) + std::string(" ") + Quoted(b) + " >/dev/null") == 0;
}

} // namespace tarvel_test
