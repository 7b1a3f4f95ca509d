#include "support/sfx_build.h"

#include <gtest/gtest.h>

#include "support/process.h"

namespace tarvel_test {

std::string BuildSfx(const std::string& output, const std::vector<std::string>& inputs,
                     const SfxOptions& options) {
    std::string command = Quoted(TARVEL_SFX_MAKE);
    // Appended piece by piece: GCC 12 warns wrongly about "literal" + std::string temporaries.
    auto add = [&command](const char* word, const std::string& value) {
        command += word;
        command += Quoted(value);
    };
    if (!options.folder.empty()) add(" --folder ", options.folder);
    if (!options.command.empty()) add(" --command ", options.command);
    if (!options.message.empty()) add(" --message ", options.message);
    command += options.threeD ? " --3d-controls" : " --plain";
    add(" ", output);
    for (const std::string& input : inputs)
        add(" ", input);
    EXPECT_EQ(Shell(command + " >/dev/null"), 0) << command;
    return output;
}

} // namespace tarvel_test
