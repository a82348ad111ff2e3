// The start dates of an immunity test's runs, and the test's date they give.
#include "immunity/run_dates.h"

#include <algorithm>
#include <iterator>

namespace {

bool dated(const TestDate& d) { return d.tm_mday != 0; }

bool earlier(const TestDate& a, const TestDate& b) {
    const int x[6] = {a.tm_year, a.tm_mon, a.tm_mday, a.tm_hour, a.tm_min, a.tm_sec};
    const int y[6] = {b.tm_year, b.tm_mon, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec};
    return std::lexicographical_compare(std::begin(x), std::end(x), std::begin(y), std::end(y));
}

} // namespace

void ImmunityRunDates::open(const TestDate& stored) {
    starts_.clear();
    stored_ = stored;
}

TestDate ImmunityRunDates::begin(int key) {
    sync();
    // The run that begins may count only from its next step on: its start is kept until then.
    if (!starts_.count(key)) starts_[key] = test_date_local_now();
    return earliest();
}

TestDate ImmunityRunDates::sync() {
    const int results = results_();
    for (auto it = starts_.begin(); it != starts_.end();)
        it = it->first < results && counts_(it->first) ? std::next(it) : starts_.erase(it);
    // A result judged without a run of this window's was judged on the test's stored date.
    if (dated(stored_))
        for (int key = 0; key < results; ++key)
            if (!starts_.count(key) && counts_(key)) starts_[key] = stored_;
    return earliest();
}

TestDate ImmunityRunDates::earliest() const {
    TestDate first{};
    for (const auto& [key, start] : starts_)
        if (!dated(first) || earlier(start, first)) first = start;
    return first;
}
