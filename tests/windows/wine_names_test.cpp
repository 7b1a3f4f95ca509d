// Entry names outside ASCII, as each kind of producer writes them, unzipped by the Windows
// program under Wine under the names Windows gives them (the Linux program's side:
// tests/e2e/entry_names_test.cpp). Wine keeps a Windows name as UTF-8 on the host's disk.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/named_archives.h"
#include "windows/wine_support.h"

using namespace tarvel_test;

TEST_F(UnderWine, EachProducersNamesAreWrittenAsWindowsReadsThem) {
    std::string missing;
    for (const NamedArchive& archive : NamedArchives(folder.path())) {
        if (!archive.missing.empty()) {
            missing += archive.missing + " ";
            continue;
        }
        std::string out = folder / "out";
        std::filesystem::remove_all(out);
        ScriptRun run = Run(Build("setup.exe", {"--folder", WindowsPath(out)}, archive.inputs),
                            "wait dialog\nclick 1\nwait box 1 files unzipped successfully\n"
                            "answer OK\nclick 2\n");
        ExpectStepsFitted(run, archive.label);
        EXPECT_EQ(ListTree(out).back(), archive.onWindows) << archive.label;
        EXPECT_EQ(ReadText(out + "/" + archive.onWindows), kNamedContents) << archive.label;
        std::string file = archive.onWindows.substr(archive.onWindows.rfind('/') + 1);
        EXPECT_TRUE(run.Has("status \"Unzipping " + file + "\"")) << archive.label << "\n"
                                                                  << run.Joined();
    }
    if (!missing.empty())
        GTEST_SKIP() << "not installed (tools/install-deps installs them): " << missing;
}
