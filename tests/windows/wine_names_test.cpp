// Entry names outside ASCII, as each kind of producer writes them, unzipped by the Windows
// program under Wine under the names Windows gives them (the Linux program's side:
// tests/e2e/entry_names_test.cpp). Wine keeps a Windows name as UTF-8 on the host's disk.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/named_archives.h"
#include "support/zip_writer.h"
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

// A name that Windows cannot hold is written under its mended name, and the run goes on: every
// entry of the archive is written, none through a device.
TEST_F(UnderWine, NamesThatWindowsCannotHoldAreWrittenUnderMendedNames) {
    struct Case {
        const char* name;
        const char* written;
    } cases[] = {
        {"src/aux.c", "src/_aux.c"}, // a device, with any extension
        {"con.txt", "_con.txt"},
        {"NUL", "_NUL"},
        {"nul .txt", "_nul .txt"}, // the blanks before the dot do not count
        {"Com1", "_Com1"},
        {"lpt9.log", "_lpt9.log"},
        {"CONOUT$", "_CONOUT$"},
        {"com10.txt", "com10.txt"}, // no device
        {"console.txt", "console.txt"},
        {"star*.txt", "star_.txt"},
        {"q<>|\"?.txt", "q_____.txt"},
        {"a.txt:stream", "a.txt_stream"}, // never a stream
        {"dirsp /g.txt", "dirsp_/g.txt"}, // a blank at a folder's end
        {"trailing.", "trailing_"},       // would be one file with "trailing"
        {"trailing", "trailing"},
        {"\\\\?\\x.txt", "_/x.txt"},
        {"\\\\.\\y.txt", "y.txt"},
    };
    ZipWriter writer;
    for (const Case& c : cases)
        writer.Add({.name = c.name, .data = c.name});
    WriteFile(folder / "names.zip", writer.Finish());
    std::string out = folder / "out";
    ScriptRun run = Run(Build("setup.exe", {"--folder", WindowsPath(out)}, {folder / "names.zip"}),
                        "wait dialog\nclick 1\nwait box 17 files unzipped successfully\n"
                        "answer OK\nclick 2\n");
    ExpectStepsFitted(run);
    EXPECT_EQ(run.exitCode, 0) << run.Joined();
    for (const Case& c : cases)
        EXPECT_EQ(ReadText(out + "/" + c.written), c.name) << c.name;
}
