// The date a report's header gives, read as its reader reads it, and the run it must fall in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/export/pdf_reading.h"
#include "tests/platform/automation_test_support.h"

namespace report_dates {

// The wall time a report's header gives ("05th March 2025 - 10:20:30"); -1 when it has none.
inline std::time_t report_date(const std::string& text) {
    static const std::regex date(R"((\d{2})(?:st|nd|rd|th) ([A-Z][a-z]+) (\d{4}) - (\d{2}):(\d{2}):(\d{2}))");
    static const char* const months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    std::smatch m;
    if (!std::regex_search(text, m, date)) return -1;
    std::tm t{};
    t.tm_mday = std::stoi(m[1]);
    t.tm_mon = static_cast<int>(std::find(months, months + 12, m[2].str()) - months);
    t.tm_year = std::stoi(m[3]) - 1900;
    t.tm_hour = std::stoi(m[4]);
    t.tm_min = std::stoi(m[5]);
    t.tm_sec = std::stoi(m[6]);
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The wall clock's second after `after`: a run begun from then on is told apart by its date.
inline std::time_t next_second(std::time_t after, const std::function<void()>& pump) {
    while (std::time(nullptr) <= after) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::time(nullptr);
}

// The workbook's header and the document's first page both carry a date from `from` to `to`.
inline void expect_dated_between(const std::string& book, const std::string& pdf, std::time_t from, std::time_t to) {
    const std::string header = automation_test::cell_value(automation_test::read_back(book), "Caldrix Report!A1");
    const std::vector<std::string> pages = pdf_reading::pages(pdf);
    ASSERT_FALSE(pages.empty()) << pdf;
    for (const std::string& text : {header, pages[0]}) {
        const std::time_t date = report_date(text);
        EXPECT_GE(date, from) << text;
        EXPECT_LE(date, to) << text;
    }
}

} // namespace report_dates
