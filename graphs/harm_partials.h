// Sums, maxima and minima of one phase's records up to a data point, and the POHC limit.
#pragma once

#include <cstddef>
#include <memory>

#include "testrun/harm_test_record.h"

// What the chart needs of records 0..n of a phase: the sums and maxima over the records summed
// (those before the test's averaging limit when it is set), their count, and the minima over all.
struct HarmPartials {
    HarmonicSample sum{};
    int count = 0;
    HarmonicSample maximum{};
    HarmonicSample minimum{};
};
// False, leaving out as it was, when n lies outside 0..record count or there are no records.
bool harm_partials_at(const HarmTestRecord& test, int n, int phase, HarmPartials* out);
// Brings the kept figures of every phase up to the records the test holds: called as records
// arrive and when a test is loaded, so that a first paint folds in nothing but a short stretch.
void harm_partials_follow(const HarmTestRecord& test);

// The same figures made while a list's records are read in the stored layout, so that a test
// opened from a file paints at once. Pieces may come on any thread, in any order, several at
// once; they are folded in record order, as harm_partials_follow folds them.
class HarmPartialsDraft {
public:
    explicit HarmPartialsDraft(int phase_count);
    ~HarmPartialsDraft();
    HarmPartialsDraft(const HarmPartialsDraft&) = delete;
    HarmPartialsDraft& operator=(const HarmPartialsDraft&) = delete;
    // Records in the stored layout at byte offset at of the transfer.
    void records(std::size_t at, const unsigned char* bytes, std::size_t size);
    // Keeps the figures for the list read, when it holds exactly the records taken.
    void keep_for(const HarmRecordStore& records);

private:
    struct State;
    std::unique_ptr<State> state_;
};
// Lets to, a copy of from, answer from the figures kept for from.
void harm_partials_share(const HarmRecordStore& from, const HarmRecordStore& to);
// Records of the phase the figures kept for records take in already; a paint folds in the rest.
int harm_partials_kept(const HarmRecordStore& records, int phase);

// Sums of records 0..n of the phase (stopping at the test's averaging limit when it is set) and
// their count; nothing is written when n lies outside 0..record count.
void harm_partial_sum(const HarmTestRecord& test, int n, HarmonicSample* sum, int* count, int phase);
// Largest value of each slot over the records the sum takes; values below 0 never win.
void harm_partial_max(const HarmTestRecord& test, int n, HarmonicSample* maximum, int phase);
// Smallest value of one slot over records 0..n of the phase; 0 without records.
double harm_partial_min(const HarmTestRecord& test, int n, int phase, int value);
// Root of the sum of squares of the phase's limit-record H21, H23 ... H39.
double harm_pohc_limit(const HarmTestRecord& test, int phase);

// Reference values of the live limits, from a phase's maximum and sum records and the settings.
struct HarmReference {
    double power = 0.0;
    double current = 0.0;
    double power_factor = 0.0;
    double fundamental = 0.0;
};
HarmReference harm_reference_values(const HarmonicSample& maximum, const HarmonicSample& sum, int count);
// Live limit of order n, raised into the phase's limit record; gives the record's value, the one drawn.
double harm_raise_limit(HarmTestRecord& test, int phase, int n, const HarmReference& reference);
