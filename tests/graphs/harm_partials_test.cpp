// The sums, maxima and minima up to a data point, which the program keeps as records arrive, are
// bit for bit what folding the records from scratch gives: at every data point, under an
// averaging limit, and after a record is changed, the list replaced or the test cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "graphs/harm_partials.h"
#include "testrun/harm_test_record.h"
#include "wizard/test_kinds.h"

namespace {

constexpr int kThreePhaseKind = 8;
constexpr int kPhases = 3;

class KindGuard {
public:
    explicit KindGuard(int kind) : was_(g_test_kind) { g_test_kind = kind; }
    ~KindGuard() { g_test_kind = was_; }

private:
    int was_;
};

// Values of five significant digits with scatter, some below zero so that the floor of the maxima shows.
HarmonicSample record(std::mt19937_64& random, int window, int phase) {
    std::normal_distribution<double> scatter(0.0, 1.0);
    HarmonicSample r;
    r.time_ms = 1000 + 200ull * static_cast<unsigned>(window);
    for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
        const double x = (v % 7 == 3 ? -0.5 : 1.0 + 0.1 * phase) * (1.0 + 0.05 * scatter(random));
        r.values[v] = std::round(x * 1e4) / 1e4;
    }
    return r;
}

void add_window(HarmTestRecord& t, std::mt19937_64& random) {
    for (int p = 0; p < kPhases; ++p) t.records.push_back(record(random, t.record_count, p));
    ++t.record_count;
}

// What a paint at data point n must show, folded here the plain way.
HarmPartials from_scratch(const HarmTestRecord& t, int n, int phase) {
    HarmPartials out;
    bool first = true;
    for (int i = 0; i <= n; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * kPhases + static_cast<std::size_t>(phase);
        if (at >= t.records.size()) break;
        const HarmonicSample r = t.records[at];
        const bool summed = t.averaging_limit <= 0 || i < t.averaging_limit;
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            if (summed) out.sum.values[v] += r.values[v];
            if (summed && r.values[v] > out.maximum.values[v]) out.maximum.values[v] = r.values[v];
            if (first || r.values[v] < out.minimum.values[v]) out.minimum.values[v] = r.values[v];
        }
        if (summed) ++out.count;
        first = false;
    }
    return out;
}

// A test of `windows` windows whose figures were made when it was loaded.
HarmTestRecord loaded_test(int windows, std::mt19937_64& random) {
    HarmTestRecord t;
    for (int w = 0; w < windows; ++w) add_window(t, random);
    harm_partials_follow(t);
    return t;
}

bool same(const HarmonicSample& a, const HarmonicSample& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_as_from_scratch(const HarmTestRecord& t, int n, int phase, const char* what) {
    HarmPartials kept;
    ASSERT_TRUE(harm_partials_at(t, n, phase, &kept)) << what << " n=" << n;
    const HarmPartials fresh = from_scratch(t, n, phase);
    EXPECT_EQ(kept.count, fresh.count) << what << " n=" << n << " phase " << phase;
    EXPECT_TRUE(same(kept.sum, fresh.sum)) << what << " sums, n=" << n << " phase " << phase;
    EXPECT_TRUE(same(kept.maximum, fresh.maximum)) << what << " maxima, n=" << n << " phase " << phase;
    EXPECT_TRUE(same(kept.minimum, fresh.minimum)) << what << " minima, n=" << n << " phase " << phase;
}

// Data points either side of the marks the figures are kept at, the first and the last.
constexpr int kPoints[] = {0, 1, 2, 1022, 1023, 1024, 1025, 2047, 2048, 2049, 2998, 2999, 3000};

TEST(HarmPartials, EveryDataPointMatchesAFoldFromScratch) {
    KindGuard kind(kThreePhaseKind);
    std::mt19937_64 random(7);
    HarmTestRecord t = loaded_test(3000, random);
    for (int limit : {0, 1, 1024, 1500, 5000}) {
        t.averaging_limit = limit;
        for (int phase = 0; phase < kPhases; ++phase)
            for (int n : kPoints) expect_as_from_scratch(t, n, phase, limit ? "limited" : "unlimited");
    }
    // Going back to an earlier point after a later one gives that point's figures again.
    t.averaging_limit = 0;
    expect_as_from_scratch(t, 2999, 1, "forward");
    expect_as_from_scratch(t, 5, 1, "back");
}

TEST(HarmPartials, KeptAsRecordsArriveMatchesAFoldFromScratch) {
    KindGuard kind(kThreePhaseKind);
    std::mt19937_64 random(11);
    HarmTestRecord t;
    for (int w = 0; w < 2100; ++w) {
        add_window(t, random);
        harm_partials_follow(t);
        if (w % 700 == 0 || w == 1024) expect_as_from_scratch(t, t.record_count - 1, w % kPhases, "while arriving");
    }
    for (int phase = 0; phase < kPhases; ++phase) expect_as_from_scratch(t, t.record_count - 1, phase, "arrived");
    // A copy answers as the original does.
    const HarmTestRecord copy = t;
    for (int n : {0, 1024, 2099}) expect_as_from_scratch(copy, n, 2, "copy");
}

TEST(HarmPartials, AChangedReplacedOrClearedListIsFoldedAfresh) {
    KindGuard kind(kThreePhaseKind);
    std::mt19937_64 random(13);
    HarmTestRecord t = loaded_test(1500, random);
    expect_as_from_scratch(t, 1499, 0, "before");

    // A record before the last mark changed: a new largest and smallest value.
    HarmonicSample changed = t.records[3 * 100];
    changed.values[HV_CURRENT_RMS] = 1e3;
    changed.values[HV_FREQUENCY] = -1e3;
    t.records.set(3 * 100, changed);
    for (int n : {99, 100, 1023, 1024, 1499}) expect_as_from_scratch(t, n, 0, "changed");
    HarmPartials after;
    ASSERT_TRUE(harm_partials_at(t, 1499, 0, &after));
    EXPECT_EQ(after.maximum.values[HV_CURRENT_RMS], 1e3);
    EXPECT_EQ(after.minimum.values[HV_FREQUENCY], -1e3);

    // The list replaced by another of the same length, in the same test.
    std::mt19937_64 random_other(17);
    const HarmTestRecord other = loaded_test(1500, random_other);
    t.records = other.records;
    for (int n : {0, 1024, 1499}) expect_as_from_scratch(t, n, 1, "replaced");

    // Cleared and filled again with other values, at the same address.
    t.records.clear();
    t.record_count = 0;
    for (int w = 0; w < 1100; ++w) {
        add_window(t, random);
        harm_partials_follow(t);
    }
    for (int phase = 0; phase < kPhases; ++phase)
        for (int n : {0, 1023, 1024, 1099}) expect_as_from_scratch(t, n, phase, "refilled");
}

TEST(HarmPartials, NothingIsAnsweredOutsideTheRecords) {
    KindGuard kind(kThreePhaseKind);
    std::mt19937_64 random(19);
    HarmTestRecord t;
    HarmPartials out;
    out.count = 42;
    EXPECT_FALSE(harm_partials_at(t, 0, 0, &out)) << "no records";
    for (int w = 0; w < 10; ++w) add_window(t, random);
    EXPECT_FALSE(harm_partials_at(t, -1, 0, &out));
    EXPECT_FALSE(harm_partials_at(t, 11, 0, &out)) << "past the record count";
    EXPECT_EQ(out.count, 42) << "left as it was";
    // One past the last record is the whole list, as the scroll bar can stand there.
    expect_as_from_scratch(t, 10, 2, "one past");
}

} // namespace
