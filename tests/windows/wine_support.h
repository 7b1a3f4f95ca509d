// The Wine session that every scenario of this program shares, and Windows self-extracting files
// built for it.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/process.h"
#include "support/script_run.h"
#include "support/temp_folder.h"
#include "support/windows_tests.h"
#include "support/wine_session.h"

namespace tarvel_test {

// What a test changes in the shared session, such as a registry value, can reach later tests in
// the same process, so the test must put it back, as UserTemp does with TEMP.
inline WineSession& Session() {
    return SharedWineSession();
}

class UnderWine : public ::testing::Test {
  protected:
    // A skip or fatal failure here returns from this function only, so a derived SetUp that calls
    // it must check IsSkipped() and HasFatalFailure() before it goes on.
    void SetUp() override {
        std::string missing = WindowsProgramMissing(TARVEL_SFX_EXE);
        if (!missing.empty()) {
            TARVEL_WINDOWS_CANNOT_RUN(missing);
        }
        ASSERT_TRUE(Session().Ready())
            << (Session().Display().empty() ? "Xvfb gave no display" : "Wine could not be booted");
    }

    // A Windows self-extracting file from the inputs, with the builder's options as words.
    std::string Build(const std::string& name, const std::vector<std::string>& options,
                      const std::vector<std::string>& inputs) {
        std::string command = Quoted(TARVEL_SFX_MAKE);
        command.append(" -q --program ").append(Quoted(TARVEL_SFX_EXE));
        // Each word is quoted by itself, so an option and its value are two elements: {"--folder",
        // path}.
        for (const std::string& option : options)
            command.append(" ").append(Quoted(option));
        command.append(" ").append(Quoted(folder / name));
        for (const std::string& input : inputs)
            command.append(" ").append(Quoted(input));
        // ASSERT_EQ needs a void function, so a failed build is recorded here and the path is
        // returned all the same.
        EXPECT_EQ(Shell(command), 0) << command;
        return folder / name;
    }

    ScriptRun Run(const std::string& program, const std::string& steps) {
        return RunScript(Session().Windows(program), steps, folder.path().string(), {}, 120);
    }

    // Made anew for each test, and before the members of derived fixtures, whose initialisers
    // build paths from it.
    TempFolder folder;
};

} // namespace tarvel_test
