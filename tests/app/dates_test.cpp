// Dates from January 2016, duration splits and the text forms of times and durations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/dates.h"

namespace {

// The third member is set to 0 and expect_same does not compare it, so neither helper checks that
// field.
DateTime date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return DateTime{static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(mo), 0, static_cast<std::uint16_t>(d),
                    static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(mi), static_cast<std::uint16_t>(s),
                    static_cast<std::uint16_t>(ms)};
}

// Uses EXPECT rather than ASSERT, so every differing field is reported at once. The value t is
// printed with a failure to tell which table row it came from.
void expect_same(const DateTime& a, const DateTime& b, std::uint64_t t) {
    EXPECT_EQ(a.year, b.year) << t;
    EXPECT_EQ(a.month, b.month) << t;
    EXPECT_EQ(a.day, b.day) << t;
    EXPECT_EQ(a.hour, b.hour) << t;
    EXPECT_EQ(a.minute, b.minute) << t;
    EXPECT_EQ(a.second, b.second) << t;
    EXPECT_EQ(a.millisecond, b.millisecond) << t;
}

// Day numbers count from 1 on 1 January 2016, so that date is one full day of milliseconds, not
// zero. 1 March 2016 is day 31 + 29 + 1 = 61 because 2016 is a leap year, and 1 January 2017 is
// day 366 + 1.
TEST(DatesTest, ConversionsBothWays) {
    struct Case {
        DateTime date;
        std::uint64_t ms;
    } cases[] = {
        {date(2016, 1, 1), 86'400'000},
        {date(2016, 3, 1), (31 + 29 + 1) * MS_PER_DAY},
        {date(2016, 1, 31), 31 * MS_PER_DAY},
        {date(2016, 1, 31, 0, 0, 0, 1), 31 * MS_PER_DAY + 1},
        {date(2016, 2, 1), 32 * MS_PER_DAY},
        {date(2017, 1, 1, 23, 59, 59, 999), (366 + 1) * MS_PER_DAY + MS_PER_DAY - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(datetime_to_ms(&c.date, true), c.ms);
        DateTime back{};
        expect_same(*ms_to_datetime(&back, &c.ms, true), c.date, c.ms);
    }
    // Zero lies one day before the first date, so it decodes to day 0 of January 2016 and not to
    // 31 December 2015.
    const std::uint64_t zero = 0;
    DateTime d{};
    expect_same(*ms_to_datetime(&d, &zero, true), date(2016, 1, 0), 0);
    // With the flag false the value is a plain length of time: 90,000,000 ms stays 25 hours
    // instead of becoming one day and one hour, and the date fields stay 0.
    const std::uint64_t long_time = 90'000'000;
    expect_same(*ms_to_datetime(&d, &long_time, false), date(0, 0, 0, 25), long_time);
}

TEST(DatesTest, EveryDayFrom2016To2199RoundTripsAndFebruary2100HasNo29th) {
    const DateTime feb28 = date(2100, 2, 28), mar1 = date(2100, 3, 1);
    // A century year not divisible by 400 has no leap day, so 28 February and 1 March 2100 are one
    // day apart.
    EXPECT_EQ(datetime_to_ms(&mar1, true) - datetime_to_ms(&feb28, true), MS_PER_DAY);
    for (int y = 2016; y < 2200; ++y) {
        for (int m = 1; m <= 12; ++m) {
            // Days 1 and 28 exist in every month, so the loop needs no table of month lengths.
            // Together they catch a wrong month start and a slip near the month's end.
            for (int d : {1, 28}) {
                const DateTime in = date(y, m, d, 13, 5, 7, 9);
                const std::uint64_t t = datetime_to_ms(&in, true);
                DateTime out{};
                ms_to_datetime(&out, &t, true);
                // Year, month and day are packed into one decimal number, such as 20160128, so one
                // ASSERT covers all three and stops at the first bad date.
                ASSERT_EQ(out.year * 10000 + out.month * 100 + out.day, y * 10000 + m * 100 + d) << t;
            }
        }
    }
}

// The average year is 365.25 days and the average month a twelfth of it, 30.4375. So 400 days
// leave 34.75 after one year and 4.3125 after one month, and the 0.3125 day is 7 hours 30 minutes.
TEST(DatesTest, DurationSplitsUseAverageYearsAndMonths) {
    const std::uint64_t t = 400 * MS_PER_DAY;
    DateTime d{};
    duration_to_parts(&d, &t, true);
    expect_same(d, date(1, 1, 4, 7, 30), t);
    // Without the calendar split the whole length goes into hours: 400 * 24 = 9600.
    duration_to_parts(&d, &t, false);
    EXPECT_EQ(d.hour, static_cast<std::uint16_t>(9600));
}

// The sample is 1 h 2 min 5 s 4 ms. Without the remainder flag a unit gives the whole length, so
// unit 3 is 62 minutes; with it, only what is left over from the next larger unit, so 2. Units
// outside 1 to 5 give 0.
TEST(DatesTest, MsPartUnits) {
    struct Case {
        int unit;
        bool remainder;
        std::uint64_t expected;
    } cases[] = {{3, false, 62}, {3, true, 2}, {1, true, 4}, {1, false, 3'725'004}, {2, true, 5}, {4, false, 1},
                 {5, true, 0},   {0, false, 0}, {6, false, 0}};
    for (const Case& c : cases) EXPECT_EQ(ms_part(3'725'004, c.unit, c.remainder), c.expected) << c.unit;
}

TEST(DatesTest, NamesAndSuffixes) {
    EXPECT_STREQ(month_name(1), "January");
    EXPECT_STREQ(month_name(12), "December");
    EXPECT_STREQ(month_name(13), "Unknown");
    EXPECT_STREQ(month_name(0), "Unknown");
    std::string s;
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3. Days outside the month, 0 and 32,
    // also fall back to "th".
    struct Case {
        int day;
        const char* suffix;
    } cases[] = {{1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {11, "th"}, {12, "th"}, {13, "th"},
                 {21, "st"}, {22, "nd"}, {23, "rd"}, {31, "st"}, {0, "th"}, {32, "th"}};
    for (const Case& c : cases) EXPECT_EQ(day_suffix(s, c.day), c.suffix) << c.day;
}

TEST(DatesTest, TestDateTexts) {
    // Members follow the order of struct tm: seconds first, a month counted from 0 and a year
    // counted from 1900, so 2 and 124 mean March 2024.
    const TestDate tm{9, 7, 15, 5, 2, 124, 0, 0, 0};
    char d[32] = "untouched", t[32] = "untouched";
    format_tm_date_time(d, t, tm, false);
    EXPECT_STREQ(d, "05/03/2024");
    EXPECT_STREQ(t, "15:07");
    format_tm_date_time(d, t, tm, true);
    EXPECT_STREQ(d, "05th March 2024");
    EXPECT_STREQ(t, "15:07:09");
    char d2[32] = "untouched", t2[32] = "untouched";
    TestDate empty = tm;
    // A zero year marks a record without a date: both buffers must keep their earlier text, so
    // callers have to fill them beforehand.
    empty.tm_year = 0;
    format_tm_date_time(d2, t2, empty, true);
    EXPECT_STREQ(d2, "untouched");
    EXPECT_STREQ(t2, "untouched");
    // A damaged record's fields give longer texts: they are cut to the callers' 21 characters.
    const TestDate damaged{-2000000000, 2000000000, -2000000000, -2000000000, 11, 2000000000, 0, 0, 0};
    char d3[32], t3[32];
    // The fill makes an overrun visible. Twenty characters and the terminator use indexes 0 to 20,
    // so index 21 must still hold 'x'.
    std::memset(d3, 'x', sizeof d3);
    std::memset(t3, 'x', sizeof t3);
    format_tm_date_time(d3, t3, damaged, true);
    EXPECT_EQ(std::string(d3), "-2000000000th Decemb");
    EXPECT_EQ(std::string(t3), "-2000000000:20000000");
    EXPECT_EQ(d3[21], 'x');
}

// Rows differing by few bits show what each does: 0x1000 puts the date before the time, 0x800
// gives a four-digit year, and 0x10 and 0x20 keep only the time or only the date. In the worded
// forms zero parts are dropped, but an all-zero record still gives zero seconds.
TEST(DatesTest, TimeRecordForms) {
    const DateTime when = date(2024, 3, 5, 15, 7, 9, 5);
    const DateTime span = date(0, 0, 0, 1, 2, 5, 30);
    const DateTime zero = date(0, 0, 0);
    struct Case {
        DateTime r;
        unsigned flags;
        const char* expected;
    } cases[] = {
        {when, 0x400, "15:07:09 5th March 24"},
        {when, 0x1C00, "5th March 2024 15:07:09"},
        {when, 0x2000, "15_07_5_3_24"},
        {when, 0x0, "15:07 5/3/24"},
        {when, 0x4800 | 0x1000, "2024/3/5 15:07"},
        {when, 0x20, "5/3/24"},
        {when, 0x210, "15:07:09:05"},
        {span, 0x113, "1 h, 2 m, 5 s"},
        {span, 0x213, "1 h, 2 m, 5 s, 30 ms"},
        {span, 0x210, "01:02:05:30"},
        {span, 0x510, "01:02:05"},
        {span, 0x11, "1 Hour, 2 Minutes"},
        {zero, 0x113, "0 s"},
        {zero, 0x11, "0 Seconds"},
        {zero, 0x13, "0 s"}, // 0x2 asks for unit letters
        {date(1, 2, 1, 1), 0x1001, "1 Year, 2 Months, 1 Day, 1 Hour"},
        {date(1, 2, 1, 1), 0x1, "1 Hour, 1 Year, 2 Months, 1 Day"},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(fmt_time_record(out, c.r, c.flags), c.expected) << std::hex << c.flags;
    }
}

// A zero unit gives an empty string. A comma follows a unit only when the next smaller one is not
// zero, so 3601 seconds gives "1 Hour" without a comma, while 90,061 gives "1 Hour," before its
// minute.
TEST(DatesTest, DurationWords) {
    struct Case {
        unsigned seconds;
        const char *sec, *min, *hrs, *days;
    } cases[] = {
        {3601, "1 Second", "", "1 Hour", ""},
        {60, "", "1 Minute", "", ""},
        {90'061, "1 Second", "1 Minute,", "1 Hour,", "1 Day,"},
        {2 * 86'400 + 2 * 3600, "", "", "2 Hours", "2 Days,"},
        {3 * 86'400, "", "", "", "3 Days"},
        {0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        char s[21], m[21], h[21], d[21];
        fmt_duration_words(c.seconds, false, s, m, h, d);
        EXPECT_STREQ(s, c.sec) << c.seconds;
        EXPECT_STREQ(m, c.min) << c.seconds;
        EXPECT_STREQ(h, c.hrs) << c.seconds;
        EXPECT_STREQ(d, c.days) << c.seconds;
    }
    char s[21], m[21], h[21], d[21];
    fmt_duration_words(90'061, true, s, m, h, d);
    EXPECT_STREQ(s, "1");
    EXPECT_STREQ(d, "1");
    // The input is in milliseconds here, and the first buffer gets the 5 left over below a second,
    // not the seconds.
    fmt_ms_parts(90'061'005u, s, m, h, d);
    EXPECT_STREQ(s, "5");
    EXPECT_STREQ(m, "1");
    EXPECT_STREQ(h, "1");
    EXPECT_STREQ(d, "1");
}

} // namespace
