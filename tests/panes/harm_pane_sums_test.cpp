// The classic pane's sums and maxima up to the record shown, kept as its run's records arrive,
// are bit for bit what walking the records from the first gives: at every position, as the
// run goes on, and after the list is cleared for a new run.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "panes/harm_pane.h"
#include "panes/harm_results.h"

namespace {

HarmonicSample record(std::mt19937_64& random, int k) {
    std::normal_distribution<double> scatter(0.0, 1.0);
    HarmonicSample r;
    r.time_ms = 5000 + 200ull * static_cast<unsigned>(k);
    for (int v = 0; v < HARM_VALUE_COUNT; ++v) r.values[v] = (v % 5 == 2 ? -1.0 : 1.0) * (1.0 + 0.05 * scatter(random));
    return r;
}

bool same(const HarmonicSample& a, const HarmonicSample& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_as_walked(int position) {
    HarmonicSample sum{}, maximum{};
    const int last = std::min(position, static_cast<int>(g_harm_pane.records.size()) - 1);
    for (int k = 0; k <= last; ++k)
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            sum.values[v] += g_harm_pane.records[static_cast<std::size_t>(k)].values[v];
            maximum.values[v] = std::max(maximum.values[v], g_harm_pane.records[static_cast<std::size_t>(k)].values[v]);
        }
    HarmonicSample kept_sum, kept_maximum;
    int count = -1;
    harm_pane_sum_to(position, &kept_sum, &count);
    harm_pane_max_to(position, &kept_maximum);
    EXPECT_EQ(count, position + 1);
    EXPECT_TRUE(same(kept_sum, sum)) << "sums at " << position;
    EXPECT_TRUE(same(kept_maximum, maximum)) << "maxima at " << position;
}

class HarmPaneSums : public ::testing::Test {
protected:
    void SetUp() override { saved_ = g_harm_pane; }
    void TearDown() override { g_harm_pane = saved_; }
    HarmPaneState saved_;
};

TEST_F(HarmPaneSums, KeptAsTheRunGoesOnMatchTheRecordsWalked) {
    std::mt19937_64 random(3);
    g_harm_pane.records.clear();
    for (int k = 0; k < 2600; ++k) {
        g_harm_pane.records.push_back(record(random, k));
        if (k % 500 == 0 || k == 1024 || k == 2048) expect_as_walked(k);
    }
    for (int position : {0, 1, 1023, 1024, 1025, 2047, 2048, 2049, 2599, 2600}) expect_as_walked(position);

    // A new run clears the list and takes other records.
    g_harm_pane.records.clear();
    for (int k = 0; k < 1200; ++k) g_harm_pane.records.push_back(record(random, k));
    for (int position : {0, 1023, 1024, 1199}) expect_as_walked(position);
}

TEST_F(HarmPaneSums, APositionOutsideTheListLeavesTheFiguresAsTheyWere) {
    g_harm_pane.records.clear();
    HarmonicSample sum{}, maximum{};
    sum.values[0] = 7.0;
    maximum.values[0] = 8.0;
    int count = 9;
    harm_pane_sum_to(1, &sum, &count);
    harm_pane_max_to(-1, &maximum);
    EXPECT_EQ(sum.values[0], 7.0);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(maximum.values[0], 8.0);
    // Position 0 of an empty list is nothing summed.
    harm_pane_sum_to(0, &sum, &count);
    EXPECT_EQ(sum.values[0], 0.0);
    EXPECT_EQ(count, 1);
}

} // namespace
