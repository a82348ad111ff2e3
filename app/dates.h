// Time stamps and durations in milliseconds, the DateTime record and their text forms.
#pragma once

#include <cstdint>
#include <string>

// Time stamps count milliseconds; day 1 is 1 January 2016, so that day starts at 86,400,000.
constexpr std::uint64_t MS_PER_DAY = 86'400'000;

// A date, a time or a duration; the layout of SYSTEMTIME.
struct DateTime {
    std::uint16_t year;
    std::uint16_t month;
    std::uint16_t day_of_week;
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint16_t millisecond;
};
static_assert(sizeof(DateTime) == 16);

// The calendar record of a test as stored in test files: nine int32 in this order.
struct TestDate {
    std::int32_t tm_sec;
    std::int32_t tm_min;
    std::int32_t tm_hour;
    std::int32_t tm_mday;
    std::int32_t tm_mon;   // 0 to 11
    std::int32_t tm_year;  // years since 1900
    std::int32_t tm_wday;
    std::int32_t tm_yday;
    std::int32_t tm_isdst;
};
static_assert(sizeof(TestDate) == 36);

// The local time now, as a test's date.
TestDate test_date_local_now();
// The local time of day now in milliseconds: the stamp of a device reading.
std::uint64_t local_time_of_day_ms();

// fmt_time_record flags.
enum : unsigned {
    TIME_FMT_DURATION = 0x1,
    TIME_FMT_LETTERS = 0x2,
    TIME_FMT_TIME_ONLY = 0x10,
    TIME_FMT_DATE_ONLY = 0x20,
    TIME_FMT_SECONDS = 0x100,
    TIME_FMT_MILLISECONDS = 0x200,
    TIME_FMT_LONG_DATE = 0x400,
    TIME_FMT_FULL_YEAR = 0x800,
    TIME_FMT_DATE_FIRST = 0x1000,
    TIME_FMT_FILE_NAME = 0x2000,
    TIME_FMT_YEAR_FIRST = 0x4000,
};

std::uint64_t datetime_to_ms(const DateTime* r, bool with_date);
DateTime* ms_to_datetime(DateTime* out, const std::uint64_t* t, bool with_date);
// Years of 365.25 days and months of 30.4375 days.
DateTime* duration_to_parts(DateTime* out, const std::uint64_t* t, bool with_date);
// Unit 1 ms, 2 s, 3 min, 4 h, 5 days; any other unit gives 0.
std::uint64_t ms_part(std::uint64_t ms, int unit, bool remainder);

const char* month_name(int month);
std::string& day_suffix(std::string& out, int day);

// Writes "07/03/2024" and "15:07", or "7th March 2024" and "15:07:09"; nothing when year is 0.
// The buffers hold at least 21 characters.
void format_tm_date_time(char* date_out, char* time_out, TestDate tm, bool long_form);
std::string& fmt_time_record(std::string& out, DateTime r, unsigned flags);
// The four texts of a duration in seconds: plain "%d", or worded "1 Day," "2 Hours," ...
void fmt_duration_words(unsigned seconds, bool plain, char* seconds_out, char* minutes_out, char* hours_out,
                        char* days_out);
void fmt_ms_parts(std::uint32_t ms, char* ms_out, char* seconds_out, char* minutes_out, char* hours_out);
