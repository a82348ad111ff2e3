// Repeatability of a harmonics series: per phase and order the lower and higher average of a
// pair of tests, the allowance their difference must keep within, and the choice of the pair.
#pragma once

#include <cstdint>

#include "testrun/harm_test_record.h"

struct RepeatabilityRecord {
    std::uint8_t changed = 0;      // the one-test update moved an extreme
    std::uint8_t pair_passed = 0;  // both tests of the chosen pair passed
    double lower[HARM_ORDERS] = {};
    std::int32_t lower_test[HARM_ORDERS] = {};
    double higher[HARM_ORDERS] = {};
    std::int32_t higher_test[HARM_ORDERS] = {};
};

extern RepeatabilityRecord g_repeatability_extremes[HARM_PHASES];
// Fraction of an order's limit that two tests may differ by: 0.05 or 0.1.
extern double g_repeatability_limit;
// The two fractions the limit dialog offers: the test conditions were met, or they were not.
inline constexpr double REPEATABILITY_LIMIT_MET = 0.05;
inline constexpr double REPEATABILITY_LIMIT_NOT_MET = 0.1;
// The limit stored with the test last opened from a file; the limit dialog marks it.
extern double g_repeatability_limit_stored;

// Start of a series and Clear: every phase of the test gets empty extremes.
void harm_repeatability_reset();

// Kinds of harm_order_value.
enum RepeatabilityValueKind : int {
    REPEAT_ALLOWANCE = 1,
    REPEAT_DIFFERENCE = 2,
    REPEAT_WITHIN = 3,
};

// An average lifted by the 5 mA and 0.6 %-of-mean-current floors.
double harm_floored_average(double average, double mean_current);
// The floor alone: 5 mA, or 0.6 % of the mean input current when that is more.
double harm_repeat_floor(double mean_current);
// One evaluation of the repeatability figures (a table, a report page, an update): while one is
// open on a thread, each stored test the differences need is read once, not at every call.
// Open one around a run of harm_order_value calls; nested ones share the outermost's reads.
class RepeatabilityEvaluation {
public:
    RepeatabilityEvaluation();
    ~RepeatabilityEvaluation();
    RepeatabilityEvaluation(const RepeatabilityEvaluation&) = delete;
    RepeatabilityEvaluation& operator=(const RepeatabilityEvaluation&) = delete;
};

// Allowance, difference or within-allowance (1.0 / 0.0) of order n; each reads the record's two
// stored tests and leaves the current test index's test loaded. The allowance is the limit in
// force times the lower of the two tests' limits of the order (0 when either test has none), so it
// is the same whichever test is shown. A difference over its allowance by no more than the
// round-off of the single-precision values compared is within.
float harm_order_value(const RepeatabilityRecord& r, int n, int kind, int phase);
// The allowance of order n at `fraction` of the lower of the two tests' limits, whatever limit is
// in force (a fridge's table shows both); reads the stored tests as harm_order_value does.
float harm_order_allowance_at(const RepeatabilityRecord& r, int n, int phase, double fraction);
// Order n of a phase's table as the window, the PDF and the workbook all show it. Each average is
// lifted to the floor of the test that holds it, the floor the difference is taken with, so the
// shown values subtract to the shown difference. An order whose two averages both lie under their
// floors is ignored: no difference, no verdict. Reads stored tests as kind 3 does.
struct RepeatabilityRow {
    double lower_floor = 0.0, higher_floor = 0.0;
    bool lower_floored = false, higher_floored = false;  // the average lies under its floor
    bool ignored = false;
    float allowance = 0.0f, difference = 0.0f;
    bool within = true;
};
RepeatabilityRow harm_repeat_row(const RepeatabilityRecord& r, int n, int phase);
// The first order the rows show: the fundamental has none.
inline constexpr int REPEAT_FIRST_SHOWN_ORDER = 2;
// The phase's repeatability verdict (the "*" of a report's verdict): false exactly when a shown
// row fails.
bool harm_orders_zero_check(const RepeatabilityRecord& r, int phase);
// Per order, the test whose average is the larger once each is lifted to its own test's floor holds
// the higher average (B on a tie), so a table's lowest never reads above its highest.
void harm_repeat_compare(const HarmTestRecord& a, int number_a, const HarmTestRecord& b, int number_b, int phase,
                         RepeatabilityRecord& out);
// Scores the series' tests into g_repeatability_extremes and leaves the shown test (the current
// test index's) loaded.
void harm_repeatability_update();
