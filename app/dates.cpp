// Calendar conversions from January 2016 on, duration splits and the fixed text forms of times.
#include "app/dates.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/ui_text.h"
#include "platform/winapi.h"

namespace {

// Converts between millisecond counts and date and time fields, and writes both as text. Calendar
// dates walk real month lengths from January 2016, with day 1 as that month's first day, and the
// two calendar functions must keep to the same count. Durations use an average month instead, so
// their parts must not be fed back through the calendar functions. The text functions fill either
// a caller's string or fixed character buffers, and nothing is remembered between calls.
constexpr int k_first_year = 2016;
constexpr std::uint64_t k_ms_per_hour = 3'600'000;
constexpr std::uint64_t k_ms_per_minute = 60'000;
constexpr double k_days_per_month = 30.4375;
constexpr std::size_t k_text_buffer = 21; // the callers' text buffers

// Worded duration formats of the text table.
constexpr int k_text_seconds = 1499;
constexpr int k_text_minutes = 661;
constexpr int k_text_hours = 660;
constexpr int k_text_days = 659;

// Century years count only when divisible by 400: 2100 is not a leap year, 2400 is.
bool is_leap(int year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

// The month must be 1 to 12, as it indexes the table unchecked.
int month_length(int year, int month) {
    static constexpr int k_lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : k_lengths[month - 1];
}

// Hours take whatever is left, so without a date split 90,061,001 ms gives 25 hours, 1 minute, 1
// second and 1 ms. The weekday is not worked out but set to 0.
void fill_time(DateTime* out, std::uint64_t rest) {
    out->hour = static_cast<std::uint16_t>(rest / k_ms_per_hour);
    rest %= k_ms_per_hour;
    out->minute = static_cast<std::uint16_t>(rest / k_ms_per_minute);
    rest %= k_ms_per_minute;
    out->second = static_cast<std::uint16_t>(rest / 1000);
    out->millisecond = static_cast<std::uint16_t>(rest % 1000);
    out->day_of_week = 0;
}

struct Separators {
    const char* time;
    const char* date;
    const char* word;
};

// The file name flag wins over the duration flag, and that over the long date. File names get
// underscores because Windows allows neither a colon nor a slash in them.
Separators separators_for(unsigned flags) {
    const bool file = flags & TIME_FMT_FILE_NAME;
    const bool duration = flags & TIME_FMT_DURATION;
    Separators s;
    s.time = file ? "_" : duration ? ", " : ":";
    s.date = file ? "_" : duration ? ", " : (flags & TIME_FMT_LONG_DATE) ? " " : "/";
    s.word = file ? "_" : " ";
    return s;
}

std::string num(unsigned v) {
    return std::to_string(v);
}

// The width is a minimum: 5 becomes 05, while 123 keeps its three digits.
std::string two_digits(unsigned v, int width = 2) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*u", width, v);
    return buf;
}

// 9 May 2026 gives 9/5/26 by default, 26/5/9 with the year first and 9th May 26 in the long form;
// the full year flag writes 2026 instead.
std::string clock_date_part(const DateTime& r, unsigned flags, const Separators& s) {
    const unsigned year = (flags & TIME_FMT_FULL_YEAR) ? r.year : r.year % 100u;
    const bool long_date = flags & TIME_FMT_LONG_DATE;
    std::string suffix;
    const std::string day = long_date ? num(r.day) + day_suffix(suffix, r.day) : num(r.day);
    const std::string month = long_date ? std::string(month_name(r.month)) : num(r.month);
    if (flags & TIME_FMT_YEAR_FIRST) return num(year) + s.date + month + s.date + day;
    return day + s.date + month + s.date + num(year);
}

std::string clock_time_part(const DateTime& r, unsigned flags, const Separators& s) {
    std::string t = two_digits(r.hour) + s.time + two_digits(r.minute);
    if (flags & (TIME_FMT_LONG_DATE | TIME_FMT_SECONDS | TIME_FMT_MILLISECONDS)) t += s.time + two_digits(r.second);
    if (flags & TIME_FMT_MILLISECONDS) t += s.time + two_digits(r.millisecond);
    return t;
}

// Zero fields leave no trace, not even a separator. Two hours and one minute become "2 Hours, 1
// Minute", or "2 h, 1 m" with letters.
void add_duration_field(std::string& part, unsigned value, const char* separator, const char* word,
                        const char* word_unit, const char* letter_unit, unsigned flags) {
    if (value == 0) return;
    if (!part.empty()) part += separator;
    part += num(value) + word;
    if (flags & TIME_FMT_LETTERS)
        part += letter_unit;
    else
        part += std::string(word_unit) + (value == 1 ? "" : "s");
}

// Drops the first lower-case 's' to make the singular: "1 Hours," -> "1 Hour,".
void make_singular(char* text) {
    // The search is case-sensitive, so the capital in "Seconds" is passed over and its last letter
    // goes. The move includes the terminator and needs memmove because source and target overlap.
    if (char* s = std::strchr(text, 's')) std::memmove(s, s + 1, std::strlen(s + 1) + 1);
}

void drop_trailing_comma(char* text) {
    const std::size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == ',') text[n - 1] = '\0';
}

// A value of 0 leaves an empty string, so the part vanishes from the display. The format must take
// exactly one unsigned number. A caller keeps the comma when another part is to follow.
void worded(char* out, unsigned value, int format_text, bool keep_comma) {
    out[0] = '\0';
    if (value == 0) return;
    std::snprintf(out, k_text_buffer, g_ui_text[format_text], value);
    if (value == 1) make_singular(out);
    if (!keep_comma) drop_trailing_comma(out);
}

// A valid date or time fits the callers' buffers ("30th September 2026" is 19 characters); only
// the out-of-range fields of a damaged record are longer, and those are cut.
void copy_cut(char* out, const char* text) {
    const std::size_t n = strnlen(text, k_text_buffer - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

} // namespace

std::uint64_t datetime_to_ms(const DateTime* r, bool with_date) {
    std::uint64_t days = 0;
    if (with_date) {
        // The number of whole months before the record's month. For 1 March 2016 it is 2, so the
        // loop adds 31 + 29 = 60 days and the day itself makes 61.
        const int n = r->month + (r->year - k_first_year) * 12 - 1;
        int year = k_first_year, month = 1;
        for (int i = 0; i < n; ++i) {
            days += static_cast<std::uint64_t>(month_length(year, month));
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        // The day is added whole, not less one, so 1 January 2016 at midnight is one full day, not
        // 0. ms_to_datetime relies on this.
        days += r->day;
    }
    // days is 64 bits wide, which keeps the whole product in 64 bits.
    return (((days * 24 + r->hour) * 60 + r->minute) * 60 + r->second) * 1000 + r->millisecond;
}

DateTime* ms_to_datetime(DateTime* out, const std::uint64_t* t, bool with_date) {
    std::uint64_t rest = *t;
    out->year = out->month = out->day = 0;
    if (with_date) {
        std::uint64_t d = *t / MS_PER_DAY;
        int year = k_first_year, month = 1;
        // The comparison is strict because days count from 1: 60 days leave 29 after January,
        // which stays 29 February 2016. A count below one day ends as day 0 of January 2016.
        while (d > static_cast<std::uint64_t>(month_length(year, month))) {
            d -= static_cast<std::uint64_t>(month_length(year, month));
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        out->year = static_cast<std::uint16_t>(year);
        out->month = static_cast<std::uint16_t>(month);
        out->day = static_cast<std::uint16_t>(d);
        rest = *t % MS_PER_DAY;
    }
    fill_time(out, rest);
    return out;
}

// Whole years are taken out first, then months, then days, each from what the step before left.
// Exactly 400 days become 1 year, 1 month, 4 days, 7 hours and 30 minutes, since the average month
// leaves fractions of a day. Without the date, everything goes into the hours.
DateTime* duration_to_parts(DateTime* out, const std::uint64_t* t, bool with_date) {
    std::uint64_t rest = *t;
    out->year = out->month = out->day = 0;
    if (with_date) {
        const double day_ms = static_cast<double>(MS_PER_DAY);
        // Dividing whole days rounds down, so the span subtracted next cannot exceed the unsigned
        // remainder.
        const auto years = static_cast<std::uint64_t>(static_cast<double>(rest / MS_PER_DAY) / k_days_per_month / 12);
        rest -= static_cast<std::uint64_t>(static_cast<double>(years) * 12 * k_days_per_month * day_ms);
        const auto months = static_cast<std::uint64_t>(static_cast<double>(rest / MS_PER_DAY) / k_days_per_month);
        rest -= static_cast<std::uint64_t>(static_cast<double>(months) * k_days_per_month * day_ms);
        const std::uint64_t days = rest / MS_PER_DAY;
        rest -= days * MS_PER_DAY;
        out->year = static_cast<std::uint16_t>(years);
        out->month = static_cast<std::uint16_t>(months);
        out->day = static_cast<std::uint16_t>(days);
    }
    fill_time(out, rest);
    return out;
}

// Units run from 1 for milliseconds to 5 for days. 3,725,000 ms in unit 3 is 62 minutes in total,
// or 2 as the remainder beside the hours. Days have no larger unit, so the flag does not affect
// them; an unknown unit gives 0.
std::uint64_t ms_part(std::uint64_t ms, int unit, bool remainder) {
    switch (unit) {
    case 1: return remainder ? ms % 1000 : ms;
    case 2: return remainder ? (ms / 1000) % 60 : ms / 1000;
    case 3: return remainder ? (ms / k_ms_per_minute) % 60 : ms / k_ms_per_minute;
    case 4: return remainder ? (ms / k_ms_per_hour) % 24 : ms / k_ms_per_hour;
    case 5: return ms / MS_PER_DAY;
    default: return 0;
    }
}

const char* month_name(int month) {
    static constexpr const char* k_names[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    return month >= 1 && month <= 12 ? k_names[month - 1] : "Unknown";
}

// 11, 12 and 13 fall to the default and get "th". The result is the caller's own string, which
// must outlive its use.
std::string& day_suffix(std::string& out, int day) {
    switch (day) {
    case 1: case 21: case 31: out = "st"; break;
    case 2: case 22: out = "nd"; break;
    case 3: case 23: out = "rd"; break;
    default: out = "th"; break;
    }
    return out;
}

// A tm_year of 0 marks a record without a date: both buffers then stay as they were, so callers
// must fill them beforehand. A null date_out also suppresses the time. Months count from 0 and
// years from 1900, hence the additions.
void format_tm_date_time(char* date_out, char* time_out, TestDate tm, bool long_form) {
    if (!date_out || tm.tm_year == 0) return;
    char date[64], time[64];
    if (long_form) {
        std::string suffix;
        std::snprintf(date, sizeof date, "%02d%s %s %04d", tm.tm_mday, day_suffix(suffix, tm.tm_mday).c_str(),
                      month_name(tm.tm_mon + 1), tm.tm_year + 1900);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    } else {
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
        std::snprintf(time, sizeof time, "%02d:%02d", tm.tm_hour, tm.tm_min);
    }
    // Out-of-range fields of a damaged record must not overrun the callers' 21-character buffers.
    copy_cut(date_out, date);
    if (time_out) copy_cut(time_out, time);
}

std::string& fmt_time_record(std::string& out, DateTime r, unsigned flags) {
    const Separators s = separators_for(flags);
    const bool duration = flags & TIME_FMT_DURATION;
    std::string date, time;
    if (duration) {
        add_duration_field(date, r.year, s.date, s.word, "Year", "Y", flags);
        add_duration_field(date, r.month, s.date, s.word, "Month", "M", flags);
        add_duration_field(date, r.day, s.date, s.word, "Day", "D", flags);
        add_duration_field(time, r.hour, s.time, s.word, "Hour", "h", flags);
        add_duration_field(time, r.minute, s.time, s.word, "Minute", "m", flags);
        if (flags & (TIME_FMT_SECONDS | TIME_FMT_MILLISECONDS))
            add_duration_field(time, r.second, s.time, s.word, "Second", "s", flags);
        if (flags & TIME_FMT_MILLISECONDS) add_duration_field(time, r.millisecond, s.time, s.word, "Millisecond", "ms", flags);
    } else {
        date = clock_date_part(r, flags, s);
        time = clock_time_part(r, flags, s);
    }
    // Date only is tested before time only, so it wins when both are set. One day and two hours
    // read "2 Hours, 1 Day", or "1 Day, 2 Hours" with the date first.
    if ((flags & TIME_FMT_DATE_ONLY) || (!date.empty() && time.empty()))
        out = date;
    else if ((flags & TIME_FMT_TIME_ONLY) || (date.empty() && !time.empty()))
        out = time;
    else if (!date.empty() && !time.empty())
        out = (flags & TIME_FMT_DATE_FIRST) ? date + (duration ? s.time : s.word) + time
                                            : time + (duration ? s.time : s.word) + date;
    else
        out.clear();
    // A duration with no field written still needs text: "0 Seconds", or "0 s" with letters.
    if (duration && out.empty()) out = std::string("0") + s.word + ((flags & TIME_FMT_LETTERS) ? "s" : "Seconds");
    return out;
}

// Splits into parts that each stop at the next larger unit, except days: 90,061 seconds give 1 in
// all four. The plain form writes zeros as 0, the worded form as empty strings. Each buffer must
// hold 21 characters.
void fmt_duration_words(unsigned seconds, bool plain, char* seconds_out, char* minutes_out, char* hours_out,
                        char* days_out) {
    const unsigned sec = seconds % 60, min = (seconds / 60) % 60, hrs = (seconds / 3600) % 24, days = seconds / 86400;
    if (plain) {
        std::snprintf(seconds_out, k_text_buffer, "%u", sec);
        std::snprintf(minutes_out, k_text_buffer, "%u", min);
        std::snprintf(hours_out, k_text_buffer, "%u", hrs);
        std::snprintf(days_out, k_text_buffer, "%u", days);
        return;
    }
    worded(seconds_out, sec, k_text_seconds, true);
    worded(minutes_out, min, k_text_minutes, sec != 0);
    worded(hours_out, hrs, k_text_hours, min != 0);
    worded(days_out, days, k_text_days, min != 0 || hrs != 0);
}

// Hours wrap at 24 and no day is reported, so 25 hours show as 1.
void fmt_ms_parts(std::uint32_t ms, char* ms_out, char* seconds_out, char* minutes_out, char* hours_out) {
    std::snprintf(ms_out, k_text_buffer, "%u", ms % 1000);
    std::snprintf(seconds_out, k_text_buffer, "%u", (ms / 1000) % 60);
    std::snprintf(minutes_out, k_text_buffer, "%u", (ms / 60000) % 60);
    std::snprintf(hours_out, k_text_buffer, "%u", (ms / 3600000) % 24);
}

std::uint64_t local_time_of_day_ms() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The weekday stands before the day, as in SYSTEMTIME; swapping them would still compile.
    DateTime t{now.wYear, now.wMonth, now.wDayOfWeek, now.wDay, now.wHour, now.wMinute, now.wSecond,
               now.wMilliseconds};
    return datetime_to_ms(&t, false);
}

// Fields keep the conventions of std::tm, months from 0 and years from 1900, which
// format_tm_date_time expects. localtime_r fills the local structure, so threads do not share a
// result buffer.
TestDate test_date_local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return TestDate{local.tm_sec,  local.tm_min,  local.tm_hour, local.tm_mday, local.tm_mon,
                    local.tm_year, local.tm_wday, local.tm_yday, local.tm_isdst};
}
