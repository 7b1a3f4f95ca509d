// What the builder's tests share besides the test support library: running the builder, a sample
// tree to build from, and the tools whose archives it is built from.
#pragma once

#include <ostream>
#include <string>

#include "support/files.h"
#include "support/process.h"
#include "support/script_run.h"
#include "support/temp_folder.h"

namespace builder_test {

using namespace tarvel_test;

// The command with $SOURCE set to the folder of the tests' own scripts (make_archives.py).
std::string WithSource(const std::string& command);

// Runs tarvel-sfx-make with the arguments (a shell fragment) in folder.
ShellRun RunBuilder(const std::string& folder, const std::string& arguments);

// Runs a built self-extracting file in folder, which is also its home and TEMP, under the script
// front end with the given steps (none: every box is answered and the dialog closed); returns
// the transcript followed by standard error.
std::string RunSelfExtractor(const std::string& folder, const std::string& file,
                             int* exitCode = nullptr, const std::string& steps = "");

// Runs a built file in folder with no steps and checks that it starts as a sound file does: no
// header-corrupt box, the dialog comes up, and the program ends with 0. Returns the transcript,
// for further checks.
std::string ExpectStarts(const std::string& folder, const std::string& file);

// A small tree of files that exercises the builder: text that compresses, random bytes that do
// not, an empty file, an empty folder, nested folders and a name that is not plain ASCII.
void MakeSampleTree(const std::string& folder);

// The tools whose archives the tests build from: each command runs in a folder that holds the
// sample tree/ and writes in.zip there; an empty command stands for the folder itself.
struct Maker {
    const char* label;
    const char* command;
};
extern const Maker kArchiveMakers[10];
void PrintTo(const Maker& maker, std::ostream* out);

// Makes the sample tree in folder and, unless the maker stands for the folder itself, the archive
// of it; returns the builder's input ("tree" or "in.zip"). Fails the test when the tool does.
std::string MakeInput(const std::string& folder, const Maker& maker);

} // namespace builder_test
