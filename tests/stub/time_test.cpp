// The program's own mktime and localtime_r answer as glibc's for the zones people live in: zone
// files of the database (with their rules for the years after the last change, and those that
// count leap seconds), POSIX rules in TZ, UTC; for every month of the DOS years, with the fields
// carried over as the C standard says.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/runtime/plain_time.h"

namespace {

// Sets TZ for both implementations; nullptr unsets it.
void UseZone(const char* tz) {
    if (tz == nullptr)
        unsetenv("TZ");
    else
        setenv("TZ", tz, 1);
    tzset();
    tarvel::plain::ForgetZone();
}

std::string Shown(const tm& t) {
    char text[80];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d wday %d yday %d dst %d off %ld",
             t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday,
             t.tm_yday, t.tm_isdst, t.tm_gmtoff);
    return text;
}

// Both conversions of fields; the test fails where they differ.
void ExpectSame(tm fields, const std::string& what) {
    tm expected = fields, ours = fields;
    time_t expectedTime = mktime(&expected);
    time_t ourTime = tarvel::plain::MakeTime(&ours);
    EXPECT_EQ(ourTime, expectedTime) << what << ": " << Shown(fields);
    EXPECT_EQ(Shown(ours), Shown(expected)) << what;
}

tm Fields(int year, int month, int day, int hour, int minute, int second, int dst = -1) {
    tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = dst;
    return fields;
}

const char* const kZones[] = {
    "UTC",
    "Europe/Berlin",
    "America/New_York",
    "Australia/Sydney",    // daylight saving time across the new year
    "Asia/Kolkata",        // half an hour
    "Australia/Lord_Howe", // half an hour of daylight saving time
    "America/St_Johns",
    ":Europe/London",
    "CET-1CEST,M3.5.0,M10.5.0/3",
    "EST5EDT,M3.2.0,M11.1.0",
    "<+0330>-3:30",
    "AEST-10AEDT,M10.1.0,M4.1.0/3",
    "JST-9",
    "",
    // Zone files of these names come first, as glibc reads them: they hold the US rules of before
    // 2007, which the rule alone lacks.
    "EST5EDT",
    "CST6CDT",
    "MST7MDT",
    "PST8PDT",
    // Zones that count leap seconds in every time_t.
    "right/UTC",
    "right/Europe/Berlin",
};

} // namespace

TEST(PlainTime, AnswersAsGlibcThroughTheDosYears) {
    for (const char* zone : kZones) {
        std::string name = zone;
        if (name.find_first_of("-0123456789") == std::string::npos && !name.empty()) {
            std::string file = name[0] == ':' ? name.substr(1) : name;
            if (!std::filesystem::exists("/usr/share/zoneinfo/" + file)) {
                ADD_FAILURE() << "no zone file for " << file << " (tzdata is not installed)";
                continue;
            }
        }
        UseZone(zone);
        for (int year = 1980; year <= 2107; year += 3)
            for (int month = 1; month <= 12; ++month)
                ExpectSame(Fields(year, month, month * 2, (month * 5) % 24, month * 4, 58),
                           "TZ=" + name);
    }
    UseZone(nullptr);
}

// The early hours of every day of the months in which the clocks change, where a local time is
// shown twice or never.
TEST(PlainTime, AnswersAsGlibcAroundTheChangesOfTheClocks) {
    for (const char* zone :
         {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Australia/Lord_Howe",
          "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"}) {
        UseZone(zone);
        for (int year : {1996, 2024, 2070})
            for (int month : {3, 4, 10, 11})
                for (int day = 1; day <= 30; ++day)
                    for (int minute = 0; minute < 4 * 60; minute += 10)
                        ExpectSame(Fields(year, month, day, minute / 60, minute % 60, 0),
                                   std::string("TZ=") + zone);
    }
    UseZone(nullptr);
}

TEST(PlainTime, CarriesFieldsOverAndHonoursTheDaylightSavingHint) {
    UseZone("Europe/Berlin");
    ExpectSame(Fields(2023, 13, 32, 25, 61, 61), "past every field's end");
    ExpectSame(Fields(2024, -1, 0, -1, -1, -1), "before every field's start");
    ExpectSame(Fields(2024, 7, 1, 12, 0, 0, 0), "summer named as standard time");
    ExpectSame(Fields(2024, 1, 1, 12, 0, 0, 1), "winter named as daylight saving time");
    ExpectSame(Fields(2024, 7, 1, 12, 0, 0, 1), "summer named as it is");
    UseZone(nullptr);
}

// localtime_r, through the years and at the leap seconds themselves (shown as second 60 where the
// zone counts them).
TEST(PlainTime, ShowsTimesAsGlibcDoes) {
    for (const char* zone : kZones) {
        UseZone(zone);
        std::vector<time_t> times = {-86400 * 365, 0,          78796799,   78796800,   78796801,
                                     1483228825,   1483228826, 1483228827, 1700000000, 4102444800};
        for (time_t when = 315532800; when < 4354819200; when += 86400 * 97 + 3607)
            times.push_back(when);
        for (time_t when : times) {
            tm expected = {}, ours = {};
            ASSERT_NE(localtime_r(&when, &expected), nullptr);
            ASSERT_NE(tarvel::plain::LocalTime(&when, &ours), nullptr);
            EXPECT_EQ(Shown(ours), Shown(expected)) << "TZ=" << zone << " at " << when;
        }
    }
    UseZone(nullptr);
}
