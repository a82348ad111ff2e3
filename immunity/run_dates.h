// The date an immunity test's reports carry: the start of the first run among the results they
// report. Each result (an event, a row, a stage) keeps the start of its own run while that run
// counts, running or judged; a run cancelled, stopped or reset before it was judged takes its
// date with it.
#pragma once

#include <functional>
#include <map>

#include "app/dates.h"

class ImmunityRunDates {
public:
    // How many results the test holds, and whether the run of result `key` counts now.
    ImmunityRunDates(std::function<int()> results, std::function<bool(int)> counts)
        : results_(std::move(results)), counts_(std::move(counts)) {}

    // A test opens: no run of its own yet; results it holds judged already (a test opened from its
    // file) are dated `stored`, the date the file gives.
    void open(const TestDate& stored);
    // A run of result `key` begins: dated now, unless that result's run goes on. The test's date.
    TestDate begin(int key);
    // The runs that no longer count dropped; the test's date: the earliest start kept, or none.
    TestDate sync();

private:
    TestDate earliest() const;

    std::function<int()> results_;
    std::function<bool(int)> counts_;
    std::map<int, TestDate> starts_;
    TestDate stored_{};
};
