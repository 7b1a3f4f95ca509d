// Entry names outside ASCII, as each kind of producer writes them, unzipped by the Linux program
// under their own names (the Windows program's side: tests/windows/wine_names_test.cpp).
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "support/named_archives.h"

using namespace tarvel_test;

TEST(EntryNames, EachProducersNamesAreWrittenAsTheyAreMeant) {
    TempFolder folder;
    std::string missing;
    for (const NamedArchive& archive : NamedArchives(folder.path())) {
        // A producer that isn't installed is only noted here, so the remaining archives are still
        // tested; the skip is reported after the loop.
        if (!archive.missing.empty()) {
            missing += archive.missing + " ";
            continue;
        }
        std::string out = folder / "out";
        // The archives share this folder, so what the previous one unzipped must go first, or it
        // would show up in the listing below.
        std::filesystem::remove_all(out);
        std::string program =
            BuildSfx(folder / "setup.sfx", archive.inputs, SfxOptions().Folder(out));
        // The box text expects exactly one unzipped file from each archive.
        ScriptRun run = RunScript(program,
                                  "wait dialog\nclick 1\nwait box 1 files unzipped successfully\n"
                                  "answer OK\nclick 2\n",
                                  folder, IsolatedEnvironment(folder));
        ExpectStepsFitted(run, archive.label);
        EXPECT_EQ(ListTree(out).back(), archive.onLinux) << archive.label;
        EXPECT_EQ(ReadText(out + "/" + archive.onLinux), kNamedContents) << archive.label;
        // The status line shows the bare name: "a/b.txt" gives "b.txt". Without a slash, rfind
        // returns npos, and npos + 1 wraps to 0, which keeps the whole name.
        std::string file = archive.onLinux.substr(archive.onLinux.rfind('/') + 1);
        EXPECT_TRUE(run.Has("status \"Unzipping " + file + "\"")) << archive.label << "\n"
                                                                  << run.Joined();
    }
    if (!missing.empty())
        GTEST_SKIP() << "not installed (tools/install-deps installs them): " << missing;
}
