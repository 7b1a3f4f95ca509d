// cmake --install puts both programs side by side with the builder's manual page, and the
// installed builder makes working files from the installed program.
#include <gtest/gtest.h>

#include "builder_support.h"

using namespace builder_test;

namespace {

TEST(Install, BothProgramsAndTheManualPage) {
    TempFolder folder;
    std::string buildDir = std::string(TARVEL_SFX_MAKE);
    buildDir = buildDir.substr(0, buildDir.rfind("/bin/"));
    ShellRun installed = Shell(folder.path(), "cmake --install " + Quoted(buildDir) + " --prefix " +
                                                  Quoted(folder / "usr"));
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    EXPECT_EQ(ReadBytes(folder / "usr/bin/tarvel-sfx"), ReadBytes(TARVEL_SFX_PROGRAM));
    std::string manual = ReadText(folder / "usr/share/man/man1/tarvel-sfx-make.1");
    ASSERT_FALSE(manual.empty());

    // The manual and --help name the same options.
    ShellRun help = Shell(folder.path(), "usr/bin/tarvel-sfx-make --help");
    ASSERT_EQ(help.exitCode, 0);
    for (size_t at = help.out.find("--"); at != std::string::npos;
         at = help.out.find("--", at + 2)) {
        size_t end = help.out.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-", at + 2);
        std::string option = help.out.substr(at, end - at);
        std::string inManual;
        for (char c : option)
            inManual += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(inManual), std::string::npos) << option << " is not in the manual";
    }

    WriteFile(folder / "readme.txt", "read me\n");
    ShellRun built = Shell(folder.path(), "usr/bin/tarvel-sfx-make out.sfx readme.txt && "
                                          "usr/bin/tarvel-sfx-make --test -q out.sfx");
    EXPECT_EQ(built.exitCode, 0) << built.err;
}

} // namespace
