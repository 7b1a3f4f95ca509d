// cmake --install puts both programs side by side with their manual pages, which man finds there,
// and the README they point to; the installed builder makes working files from the installed
// program.
#include <gtest/gtest.h>

#include "builder_support.h"

using namespace builder_test;

namespace {

// Installs the build under folder/usr.
void Install(const TempFolder& folder) {
    std::string buildDir = std::string(TARVEL_SFX_MAKE);
    buildDir = buildDir.substr(0, buildDir.rfind("/bin/"));
    ShellRun installed = Shell(folder.path(), "cmake --install " + Quoted(buildDir) + " --prefix " +
                                                  Quoted(folder / "usr"));
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
}

TEST(Install, BothProgramsTheirManualPagesAndTheReadme) {
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(Install(folder));
    EXPECT_EQ(ReadBytes(folder / "usr/bin/tarvel-sfx"), ReadBytes(TARVEL_SFX_PROGRAM));
    std::string manual = ReadText(folder / "usr/share/man/man1/tarvel-sfx-make.1");
    ASSERT_FALSE(manual.empty());
    EXPECT_EQ(ReadText(folder / "usr/share/doc/tarvel-sfx/README.md"),
              ReadText(std::string(TARVEL_SOURCE_DIR) + "/README.md"));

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

// man finds each page where the prefix puts it and formats it without a warning; each points to
// the README where it was installed.
TEST(Install, ManShowsBothPages) {
    if (Shell("/", "command -v man").exitCode != 0)
        GTEST_SKIP() << "man is not installed (man-db, which tools/install-deps installs)";
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(Install(folder));
    const struct {
        const char* page;
        const char* says; // in the formatted page
    } pages[] = {{"tarvel-sfx-make", "make, list and test self-extracting ZIP files"},
                 {"tarvel-sfx", "the program at the front of every self-extracting file"}};
    for (const auto& p : pages) {
        ShellRun shown = Shell(folder.path(), "MANPATH=usr/share/man MANWIDTH=100 LANG=C.UTF-8 "
                                              "man --warnings -P cat " +
                                                  std::string(p.page));
        EXPECT_EQ(shown.exitCode, 0) << p.page << ": " << shown.err;
        EXPECT_EQ(shown.err, "") << p.page;
        EXPECT_NE(shown.out.find(p.says), std::string::npos) << p.page << ":\n" << shown.out;
        EXPECT_NE(shown.out.find("share/doc/tarvel-sfx/README.md"), std::string::npos)
            << p.page << " points to the installed README:\n"
            << shown.out;
    }
}

} // namespace
