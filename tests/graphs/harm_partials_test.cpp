// The sums, maxima and minima up to a data point, which the program keeps as records arrive, are
// bit for bit what folding the records from scratch gives: at every data point, under an
// averaging limit, and after a record is changed, the list replaced or the test cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "graphs/harm_partials.h"
#include "tests/support/harm_partials_fold.h"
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
HarmPartials from_scratch(const HarmTestRecord& t, int n, int phase) { return harm_partials_from_scratch(t, n, phase, kPhases); }

// A test of `windows` windows whose figures are made the first time they are asked for.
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

// The records in the stored layout, cut into pieces of record_counts records each, the last
// piece taking what is left.
std::vector<std::pair<std::size_t, std::vector<unsigned char>>> stored_pieces(const HarmRecordStore& records,
                                                                             const std::vector<std::size_t>& record_counts) {
    std::vector<std::pair<std::size_t, std::vector<unsigned char>>> pieces;
    std::size_t at = 0;
    for (std::size_t k = 0; at < records.size(); ++k) {
        const std::size_t n = k < record_counts.size() ? std::min(record_counts[k], records.size() - at) : records.size() - at;
        std::vector<unsigned char> bytes(n * HARMONIC_SAMPLE_SIZE);
        records.copy_bytes(at, n, bytes.data());
        pieces.emplace_back(at * HARMONIC_SAMPLE_SIZE, std::move(bytes));
        at += n;
    }
    return pieces;
}

TEST(HarmPartials, FiguresMadeAsRecordsAreReadMatchAFoldFromScratch) {
    KindGuard kind(kThreePhaseKind);
    std::mt19937_64 random(23);
    HarmTestRecord t;
    for (int w = 0; w < 3000; ++w) add_window(t, random);
    // Values a fold must carry as they are: NaN on a phase's first record (the minimum stays NaN,
    // the maximum passes over it), NaN later on, signed zeros and infinities.
    HarmonicSample first = t.records[1];
    first.values[HV_FREQUENCY] = std::numeric_limits<double>::quiet_NaN();
    t.records.set(1, first);
    HarmonicSample later = t.records[3 * 2000 + 2];
    later.values[HV_VOLTAGE_RMS] = std::numeric_limits<double>::quiet_NaN();
    later.values[HV_CURRENT_RMS] = -0.0;
    later.values[HV_ACTIVE_POWER] = std::numeric_limits<double>::infinity();
    later.values[HV_POWER_FACTOR] = -std::numeric_limits<double>::infinity();
    t.records.set(3 * 2000 + 2, later);

    // Pieces of every size, one not a whole number of windows, handed over in shuffled order by
    // several threads at once, as the packing workers hand them.
    auto pieces = stored_pieces(t.records, {1, 2, 500, 1024, 3071, 3, 1500, 64});
    std::shuffle(pieces.begin(), pieces.end(), random);
    HarmPartialsDraft draft(kPhases);
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            for (std::size_t k = static_cast<std::size_t>(r); k < pieces.size(); k += 3)
                draft.records(pieces[k].first, pieces[k].second.data(), pieces[k].second.size());
        });
    for (std::thread& reader : readers) reader.join();
    draft.keep_for(t.records);
    for (int phase = 0; phase < kPhases; ++phase)
        EXPECT_EQ(harm_partials_kept(t.records, phase), 3000) << "nothing left for a paint to fold, phase " << phase;
    for (int limit : {0, 1025}) {
        t.averaging_limit = limit;
        for (int phase = 0; phase < kPhases; ++phase)
            for (int n : kPoints) expect_as_from_scratch(t, n, phase, "made as read");
    }

    // A copy of the list answers from the same figures.
    HarmTestRecord copy = t;
    harm_partials_share(t.records, copy.records);
    for (int phase = 0; phase < kPhases; ++phase) EXPECT_EQ(harm_partials_kept(copy.records, phase), 3000);
    expect_as_from_scratch(copy, 2047, 2, "shared");
}

TEST(HarmPartials, FiguresOfAnIncompleteOrOtherReadAreNotKept) {
    KindGuard kind(kThreePhaseKind);
    std::mt19937_64 random(29);
    HarmTestRecord t;
    for (int w = 0; w < 1200; ++w) add_window(t, random);
    const auto pieces = stored_pieces(t.records, {1000, 1000});
    ASSERT_EQ(pieces.size(), 3u);
    {
        HarmPartialsDraft missing_one(kPhases);
        for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
            missing_one.records(pieces[k].first, pieces[k].second.data(), pieces[k].second.size());
        missing_one.keep_for(t.records);
        EXPECT_EQ(harm_partials_kept(t.records, 0), 0) << "a piece never came";
    }
    {
        HarmPartialsDraft cut(kPhases);
        for (const auto& [at, bytes] : pieces) cut.records(at, bytes.data(), bytes.size() - (at == 0 ? 1 : 0));
        cut.keep_for(t.records);
        EXPECT_EQ(harm_partials_kept(t.records, 0), 0) << "a piece not of whole records";
    }
    // A copy holding other records takes nothing from the original's figures.
    HarmPartialsDraft whole(kPhases);
    for (const auto& [at, bytes] : pieces) whole.records(at, bytes.data(), bytes.size());
    whole.keep_for(t.records);
    EXPECT_EQ(harm_partials_kept(t.records, 0), 1200);
    HarmTestRecord other = t;
    other.records.set(5, HarmonicSample{});
    harm_partials_share(t.records, other.records);
    EXPECT_EQ(harm_partials_kept(other.records, 0), 0);
    expect_as_from_scratch(other, 1199, 2, "other records");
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
