// With SOURCE_DATE_EPOCH, two builds of the same inputs give the same bytes whatever the machine's
// time zone, umask and the files' later dates, and no stored date lies past the moment.
#include <gtest/gtest.h>

#include "builder_support.h"

using namespace builder_test;

namespace {

constexpr char kEpoch[] = "1600000000"; // 2020-09-13 12:26:40 UTC

// The sample tree checked out as a different machine would: its own umask and time zone, the
// files dated later than the moment.
std::vector<uint8_t> BuildAsAnotherMachine(const TempFolder& folder, const std::string& name,
                                           const std::string& umask, const std::string& zone,
                                           const std::string& input) {
    std::string tree = folder / (name + "-tree");
    Shell(folder.path(), "umask " + umask + " && mkdir " + Quoted(tree));
    ShellRun made =
        Shell(folder.path(), "umask " + umask + " && cp -r tree/. " + Quoted(tree) +
                                 " && touch -d '2031-01-01 10:00' $(find " + Quoted(tree) + ")");
    EXPECT_EQ(made.exitCode, 0) << made.err;
    std::string from = input.empty() ? Quoted(tree) : input;
    ShellRun built =
        Shell(folder.path(), "SOURCE_DATE_EPOCH=" + std::string(kEpoch) + " TZ=" + zone + " " +
                                 Quoted(TARVEL_SFX_MAKE) + " " + name + ".sfx " + from);
    EXPECT_EQ(built.exitCode, 0) << built.err;
    ShellRun dates = Shell(folder.path(), WithSource("python3 \"$SOURCE/make_archives.py\" "
                                                     "check-dates " +
                                                     name + ".sfx " + kEpoch));
    EXPECT_EQ(dates.exitCode, 0) << name << ": a date past the moment\n" << dates.err;
    return ReadBytes(folder / (name + ".sfx"));
}

TEST(Reproducible, FromFoldersTheSameBytesOnAnyMachine) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    std::vector<uint8_t> first = BuildAsAnotherMachine(folder, "first", "022", "UTC", "");
    std::vector<uint8_t> second =
        BuildAsAnotherMachine(folder, "second", "002", "Pacific/Kiritimati", "");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "two builds differ";
    EXPECT_EQ(RunBuilder(folder.path(), "--test -q first.sfx").exitCode, 0);
}

TEST(Reproducible, FromAnArchiveNoDateLiesPastTheMoment) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    // Info-ZIP's archive carries extended timestamps beside the DOS dates.
    ASSERT_EQ(Shell(folder.path(), "touch -d '2031-01-01 10:00' $(find tree) && cd tree && "
                                   "zip -qr ../in.zip .")
                  .exitCode,
              0);
    std::vector<uint8_t> first = BuildAsAnotherMachine(folder, "first", "022", "UTC", "in.zip");
    std::vector<uint8_t> second =
        BuildAsAnotherMachine(folder, "second", "077", "Asia/Tokyo", "in.zip");
    EXPECT_TRUE(first == second) << "two builds differ";
}

TEST(Reproducible, AMalformedMomentIsAUsageError) {
    TempFolder folder;
    MakeSampleTree(folder / "tree");
    ShellRun built = Shell(folder.path(), "SOURCE_DATE_EPOCH=yesterday " + Quoted(TARVEL_SFX_MAKE) +
                                              " o.sfx tree");
    EXPECT_EQ(built.exitCode, 2);
    EXPECT_NE(built.err.find("SOURCE_DATE_EPOCH: must be a number of seconds since 1970"),
              std::string::npos)
        << built.err;
}

} // namespace
