// Built from the archive of each real tool (and from a folder), the self-extracting file unpacks
// under the script front end to the same files as unzip gives from the same file.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include "builder_support.h"

using namespace builder_test;

namespace {

class Extracted : public testing::TestWithParam<Maker> {};

TEST_P(Extracted, ToTheSameFilesAsUnzip) {
    TempFolder folder;
    std::string input = MakeInput(folder, GetParam());
    if (HasFailure()) return;
    ShellRun built =
        RunBuilder(folder.path(), "--folder " + Quoted(folder / "by-sfx") + " out.sfx " + input);
    ASSERT_EQ(built.exitCode, 0) << built.err;

    int exitCode = -1;
    std::string transcript =
        RunSelfExtractor(folder.path(), folder / "out.sfx", &exitCode,
                         "wait dialog\nclick 1\nwait box 5 files unzipped successfully\n"
                         "answer OK\nclick 2\n");
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(transcript.find("script-error"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("5 files unzipped successfully"), std::string::npos) << transcript;

    ShellRun same = Shell(folder.path(), "unzip -q out.sfx -d by-unzip && diff -r by-unzip by-sfx");
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err << transcript;
}

INSTANTIATE_TEST_SUITE_P(Tools, Extracted, testing::ValuesIn(kArchiveMakers),
                         [](const testing::TestParamInfo<Maker>& info) {
                             return std::string(info.param.label);
                         });

} // namespace

namespace {

// The folder, the command and the message given to the builder are what the person who runs the
// file sees, and the command runs in the folder after unzipping.
TEST(Extracted, TheSettingsReachTheDialogAndTheCommandRuns) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    WriteFile(folder / "tree/setup.sh", "echo ran > ran.txt\n");
    ShellRun built =
        RunBuilder(folder.path(), "-d " + Quoted(folder / "target") +
                                      " -c 'sh setup.sh' -m 'Read me first' out.sfx tree");
    ASSERT_EQ(built.exitCode, 0) << built.err;
    int exitCode = -1;
    std::string transcript =
        RunSelfExtractor(folder.path(), folder / "out.sfx", &exitCode,
                         "wait box Read me first\nanswer OK\nwait dialog\nclick 1\n"
                         "wait box 6 files unzipped successfully\nanswer OK\n");
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(transcript.find("script-error"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("control 106 EDIT text=\"" + folder / "target" + "\""),
              std::string::npos)
        << transcript;
    // A command of more than 10 characters stands on a line of its own below the check box.
    EXPECT_NE(
        transcript.find(
            "control 111 BUTTON text=\"When Done Unzipping &Run: \" visible=1 enabled=1 checked=1"),
        std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("control 103 STATIC text=\"sh setup.sh\""), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("exec \"sh setup.sh\""), std::string::npos) << transcript;
    // The command runs on its own; give it a moment.
    ShellRun ran = Shell(folder.path(),
                         "for i in $(seq 50); do [ -e target/ran.txt ] && break; sleep 0.1; done; "
                         "cat target/ran.txt");
    EXPECT_EQ(ran.out, "ran\n") << transcript;
}

} // namespace

namespace {

// Files and folders at odd seconds of dates where the US rules of before 2007 and those of today
// disagree, in summer and in winter, each two days or more away from a change of the clocks.
void MakeDatedTree(const std::string& tree) {
    struct Dated {
        const char* name;
        time_t when;
    } dated[] = {
        {"old-rule.txt", 953571601},  // 2000-03-20 17:00:01 UTC
        {"summer.txt", 804859201},    // 1995-07-04 12:00:01 UTC
        {"winter.txt", 1705320001},   // 2024-01-15 12:00:01 UTC
        {"dated/in.txt", 1000000001}, // 2001-09-09 01:46:41 UTC
        {"dated/empty", 1300259201},  // 2011-03-16 07:06:41 UTC
        {"dated", 981173107},         // 2001-02-03 04:05:07 UTC, after what it holds
    };
    mkdir(tree.c_str(), 0755);
    mkdir((tree + "/dated").c_str(), 0755);
    mkdir((tree + "/dated/empty").c_str(), 0755);
    for (const Dated& d : dated) {
        std::string path = tree + "/" + d.name;
        if (path.find(".txt") != std::string::npos) WriteFile(path, d.name);
        struct timeval times[2] = {{d.when, 0}, {d.when, 0}};
        EXPECT_EQ(utimes(path.c_str(), times), 0) << d.name;
    }
}

// Every path under a folder, the folder itself left out, with its modification time.
std::string Times(const std::string& folder) {
    return Shell(folder, "find . -mindepth 1 | sort | while read -r p; do echo \"$p $(stat -c %Y "
                         "\"$p\")\"; done")
        .out;
}

// Makes the archive (or takes the folder) in the zone, builds the file from it and runs it there;
// returns the folder.
void UnzipInZone(const TempFolder& folder, const Maker& maker, const char* zone) {
    MakeDatedTree(folder / "tree");
    std::string zoned = std::string("TZ=") + zone + "; export TZ; ";
    std::string input = "tree";
    if (*maker.command != 0) {
        ShellRun made = Shell(folder.path(), zoned + WithSource(maker.command));
        ASSERT_EQ(made.exitCode, 0) << made.err;
        input = "in.zip";
    }
    ShellRun built = Shell(folder.path(), zoned + Quoted(TARVEL_SFX_MAKE) + " -d " +
                                              Quoted(folder / "by-sfx") + " out.sfx " + input);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    ScriptRun run = RunScript(folder / "out.sfx",
                              "wait dialog\nclick 1\nwait box files unzipped\nanswer OK\nclick 2\n",
                              folder.path(), {{"HOME", folder.path()}, {"TZ", zone}});
    ExpectStepsFitted(run);
}

} // namespace

// Archives made in a zone and unzipped in it: files and folders get the times unzip gives them,
// from the extended timestamp where the tool writes one (Info-ZIP, bsdtar) and from the DOS time
// as local time where it does not (Python, 7-Zip in the local header, the builder), in zones whose
// TZ names a zone file (the four US ones among them) and a half-hour zone.
TEST(Extracted, TimesAreThoseUnzipGivesInEveryZone) {
    for (const char* zone :
         {"EST5EDT", "CST6CDT", "MST7MDT", "PST8PDT", "Europe/Berlin", "Asia/Kolkata"}) {
        if (!std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone)) {
            ADD_FAILURE() << "no zone file for " << zone << " (tzdata is not installed)";
            continue;
        }
        for (int maker : {0, 2, 4, 6, 7}) {
            SCOPED_TRACE(std::string(zone) + ", " + kArchiveMakers[maker].label);
            TempFolder folder;
            UnzipInZone(folder, kArchiveMakers[maker], zone);
            ShellRun unzipped =
                Shell(folder.path(), std::string("TZ=") + zone + " unzip -q out.sfx -d by-unzip");
            ASSERT_EQ(unzipped.exitCode, 0) << unzipped.err;
            EXPECT_EQ(Times(folder / "by-sfx"), Times(folder / "by-unzip"));
        }
    }
}

// In a zone that counts leap seconds every time comes back as it was, from the extended timestamp
// exactly and from the DOS time to its two seconds (unzip's own arithmetic leaves the leap seconds
// out of the latter, some 20 seconds; 7-Zip leaves them out when it writes it).
TEST(Extracted, TimesComeBackWholeWhereTheZoneCountsLeapSeconds) {
    const char* zone = "right/Europe/Berlin";
    if (!std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone))
        GTEST_SKIP() << "no zone file for " << zone << " (tzdata without its right/ zones)";
    for (int maker : {0, 2, 4, 7}) {
        SCOPED_TRACE(kArchiveMakers[maker].label);
        TempFolder folder;
        UnzipInZone(folder, kArchiveMakers[maker], zone);
        std::istringstream ours(Times(folder / "by-sfx")), original(Times(folder / "tree"));
        std::string path, originalPath;
        int64_t when, originalWhen;
        int compared = 0;
        while (ours >> path >> when && original >> originalPath >> originalWhen) {
            EXPECT_EQ(path, originalPath);
            EXPECT_LE(std::abs(when - originalWhen), maker == 0 || maker == 4 ? 0 : 1) << path;
            ++compared;
        }
        EXPECT_EQ(compared, 6);
    }
}
