// Self-extracting files built with the builder and run as separate processes under the script
// front end, and the transcript they leave, read back.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_folder.h"
#include "ui/test_files.h"

namespace tarvel_test {

// The builder's settings that these tests use.
struct SfxOptions {
    std::string folder;  // the proposed Unzip To folder
    std::string command; // the command to run after unzipping
    bool threeD = false;

    SfxOptions& Folder(const std::string& value) {
        folder = value;
        return *this;
    }
    SfxOptions& Command(const std::string& value) {
        command = value;
        return *this;
    }
    SfxOptions& ThreeD() {
        threeD = true;
        return *this;
    }
};

// Builds output from the inputs (one .zip archive, or files and folders to zip). Fails the test
// when the builder does.
inline std::string BuildSfx(const std::string& output, const std::vector<std::string>& inputs,
                            const SfxOptions& options = {}) {
    std::string command = Quoted(TARVEL_SFX_MAKE);
    if (!options.folder.empty()) command += std::string(" --folder ") + Quoted(options.folder);
    if (!options.command.empty()) command += std::string(" --command ") + Quoted(options.command);
    if (options.threeD) command += " --3d-controls";
    command += std::string(" ") + Quoted(output);
    for (const std::string& input : inputs)
        command += std::string(" ") + Quoted(input);
    EXPECT_EQ(Shell(command + " >/dev/null"), 0) << command;
    return output;
}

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

// The value of key="..." in a transcript line, with the transcript's escapes undone.
inline std::string QuotedField(const std::string& line, const std::string& key) {
    size_t at = line.find(key + "=\"");
    if (at == std::string::npos) return "<no " + key + ">";
    std::string value;
    for (size_t i = at + key.size() + 2; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            value += line[i] == 'n' ? '\n' : line[i];
        } else {
            value += line[i];
        }
    }
    return value;
}

// The first transcript line that begins with prefix, or "" when none does.
inline std::string LineStarting(const ScriptRun& run, const std::string& prefix) {
    for (const std::string& line : run.transcript)
        if (line.rfind(prefix, 0) == 0) return line;
    return "";
}

inline std::vector<std::string> LinesStarting(const ScriptRun& run, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : run.transcript)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// The n-th line from the end (1: the last), or "" when there are fewer lines.
inline std::string LineFromEnd(const std::vector<std::string>& lines, size_t n) {
    return lines.size() >= n ? lines[lines.size() - n] : "";
}
inline std::string LineFromEnd(const ScriptRun& run, size_t n) {
    return LineFromEnd(run.transcript, n);
}

inline std::string Control(const ScriptRun& run, int id) {
    return LineStarting(run, "control " + std::to_string(id) + " ");
}

// The texts of every message box, in order.
inline std::vector<std::string> BoxTexts(const ScriptRun& run) {
    std::vector<std::string> texts;
    for (const std::string& line : LinesStarting(run, "box "))
        texts.push_back(QuotedField(line, "text"));
    return texts;
}

// Waits up to a few seconds for a file that a started program writes.
inline bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 100; ++i) {
        if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// True when two trees hold the same files with the same bytes.
inline bool SameTree(const std::string& a, const std::string& b) {
    return Shell("diff -r " + Quoted(a) + std::string(" ") + Quoted(b) + " >/dev/null") == 0;
}

} // namespace tarvel_test
