/*
 * Holds the inrush test's shared summary and the samples of its running test, and works out
 * averages, phase counts and message numbers. The averages only read the summary they are given; a
 * phase out of range or a lack of data gives no value or 0 instead of a bad index or a division by
 * zero. The message check stops at the first unset pointer, so a partly filled table is refused
 * whole.
 */
#include "panes/inrush_data.h"

#include <string>

#include "platform/winapi.h"
#include "wizard/test_kinds.h"

InrushSummary g_inrush_summary;
InrushSampleTable g_inrush_samples;

namespace {

bool valid_phase(int phase) { return phase >= 0 && phase < INRUSH_PHASES; }

} // namespace

std::optional<double> inrush_running_average(const InrushSummary& summary, int phase) {
    if (!valid_phase(phase)) return std::nullopt;
    // Bounds the count to the array, as a reloaded summary brings its own count.
    const int tests = summary.test_count < 0 ? 0 : (summary.test_count > INRUSH_TESTS ? INRUSH_TESTS : summary.test_count);
    double sum = 0.0;
    int used = 0;
    for (int t = 0; t < tests; ++t) {
        // Tests are left out by index, so another test with an equal dmax still counts. With
        // separate extremes 24 tests leave 22 for the mean, and two leave none.
        if (t == summary.highest_test[phase] || t == summary.lowest_test[phase]) continue;
        sum += summary.dmax[phase][t];
        ++used;
    }
    if (used == 0) return std::nullopt;
    return sum / used;
}

double inrush_average_without_extremes(const InrushSummary& summary, int phase) {
    return inrush_running_average(summary, phase).value_or(0.0);
}

double inrush_average_vrms(const InrushSummary& summary, int phase) {
    if (!valid_phase(phase) || summary.sample_count == 0) return 0.0;
    return summary.sums[phase].vrms_sum / summary.sample_count;
}

double inrush_average_frequency(const InrushSummary& summary, int phase) {
    if (!valid_phase(phase) || summary.sample_count == 0) return 0.0;
    return summary.sums[phase].frequency_sum / summary.sample_count;
}

int inrush_phase_count(int kind) {
    if (kind_is_three_phase(kind)) return 3;
    if (kind_is_two_phase(kind)) return 2;
    return 1;
}

int inrush_sample_message(int kind) {
    switch (inrush_phase_count(kind)) {
    case 3: return INRUSH_MSG_THREE_PHASES;
    case 2: return INRUSH_MSG_TWO_PHASES;
    default: return INRUSH_MSG_ONE_PHASE;
    }
}

bool inrush_sample_table_usable(const FlickerResultRecord* const* table, int phases) {
    if (!table) {
        OutputDebugStringA("\n***Nothing!?!***\n\n");
        return false;
    }
    for (int p = 0; p < phases && p < INRUSH_PHASES; ++p) {
        if (table[p]) continue;
        const std::string trace = "\n***Nothing  [p" + std::to_string(p + 1) + "]  !?!***\n\n";
        OutputDebugStringA(trace.c_str());
        return false;
    }
    return true;
}
