// The end-to-end scenarios, one table for both programs: each row builds a real self-extracting
// file with the builder, runs it under the script front end and judges the transcript, the exit
// status and what was written. A row says where the two programs differ, and why.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenarios/scenario_target.h"
#include "support/temp_folder.h"

namespace tarvel_test {

// A row's text: one for both programs, or the Linux and the Windows form where they differ. In
// it, {out} stands for the Unzip To folder of the row and {file} for the self-extracting file,
// each as the program writes it (in transcript lines with the transcript's escapes).
struct PerTarget {
    PerTarget(const char* both = "") : onLinux(both), onWindows(both) {}
    PerTarget(const char* linuxForm, const char* windowsForm)
        : onLinux(linuxForm), onWindows(windowsForm) {}
    const char* onLinux;
    const char* onWindows;
};

// What one row works with: the test's folder, the fixture tree zipped by Info-ZIP, the file built
// from it, and the settings the run gets besides the target's own.
struct Stage {
    explicit Stage(const Target& target);
    ~Stage() { target.Dissociate(); }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // unzip's own extraction of zip, made on first use.
    const std::string& Unzipped();

    const Target& target;
    TempFolder folder;
    std::string tree = folder / "tree";
    std::string zip = folder / "input.zip";
    std::string out = folder / "out";
    std::string file = folder / "setup.exe";
    std::map<std::string, std::string> environment;

  private:
    std::string unzipped_;
};

struct Row {
    const char* name;
    std::vector<PerTarget> options = {}; // the builder's, word by word
    // Changes the stage before the file is built (files that stand in the way, another archive,
    // an association); may be null.
    void (*prepare)(Stage&) = nullptr;
    // Changes the built file before it runs; may be null.
    void (*alter)(Stage&) = nullptr;
    PerTarget steps = {};
    // Not "": the file is started with these arguments (shell words) instead (Target::Started),
    // and shown holds lines of what it wrote ("out ..." first, then "err ...").
    PerTarget arguments = {};
    // Transcript lines that must come, in this order (others may come between). A line that ends
    // in "*" stands for any line that begins with the rest.
    std::vector<PerTarget> shown = {};
    int exitCode = 0;
    // What the run must have left; may be null.
    void (*check)(Stage&, const ScriptRun&) = nullptr;
};

const std::vector<Row>& ScenarioRows();

struct ScenarioCase {
    const Target* target;
    const Row* row;
};
std::vector<ScenarioCase> ScenarioCases(const Target& target);
std::string ScenarioName(const ::testing::TestParamInfo<ScenarioCase>& info);
// What a failure message names a case by.
void PrintTo(const ScenarioCase& scenario, std::ostream* out);

class Scenario : public ::testing::TestWithParam<ScenarioCase> {};

} // namespace tarvel_test
