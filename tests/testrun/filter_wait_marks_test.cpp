// The invalid mark a skipped filter wait leaves on a flicker test: held while data measured under
// it are held, the flicker readings or the inrush switchings beside them, and only so long.
#include <gtest/gtest.h>

#include <vector>

#include "testrun/filter_wait_marks.h"
#include "testrun/flicker_records.h"
#include "testrun/processing_filters.h"

namespace {

// Walks tables of steps and checks when g_flicker_invalid is set and cleared. take() turns a step
// into one call on the filter wait functions, and the flag is compared after it. A skipped wait
// sets nothing by itself; the mark appears once data are taken under it and lasts until those data
// are dropped, replaced or given back. The wait's outcome carries over from step to step, so the
// order within a case matters.
enum class Step {
    skipped,
    passed,
    flicker_run,
    switching,
    switching_given_back,
    flicker_cleared,
    inrush_reset,
    opened_marked,
    opened_marked_without_inrush,
};

struct MarkStep {
    Step step;
    bool invalid;  // the mark after the step
};

void take(Step step) {
    switch (step) {
    case Step::skipped: flicker_filter_wait_ended(FILTERS_SKIPPED); break;
    case Step::passed: flicker_filter_wait_ended(FILTERS_PASSED); break;
    case Step::flicker_run: filter_wait_data_taken(FILTER_DATA_FLICKER); break;
    case Step::switching: filter_wait_data_taken(FILTER_DATA_INRUSH); break;
    case Step::switching_given_back: filter_wait_switching_given_back(); break;
    case Step::flicker_cleared: filter_wait_data_dropped(FILTER_DATA_FLICKER); break;
    case Step::inrush_reset: filter_wait_data_dropped(FILTER_DATA_INRUSH); break;
    // The second argument tells whether the opened test holds inrush switchings: with true the
    // mark outlives clearing the flicker data, with false it goes with them.
    case Step::opened_marked: filter_wait_mark_loaded(true, true); break;
    case Step::opened_marked_without_inrush: filter_wait_mark_loaded(true, false); break;
    }
}

// Flicker and inrush data carry the mark separately, and either one keeps the flag set. In the
// fourth case a passed wait alone changes nothing; the flicker run after it replaces the marked
// data and clears the flag.
TEST(FilterWaitMarks, ASkippedWaitMarksTheTestWhileDataMeasuredUnderItAreHeld) {
    struct Case {
        const char* name;
        std::vector<MarkStep> steps;
    } const cases[] = {
        {"skipped at the flicker start, the test cleared",
         {{Step::skipped, false}, {Step::flicker_run, true}, {Step::passed, true}, {Step::flicker_cleared, false}}},
        {"skipped for the inrush test, the flicker test cleared and run again",
         {{Step::skipped, false},
          {Step::switching, true},
          {Step::flicker_cleared, true},
          {Step::passed, true},
          {Step::flicker_run, true},
          {Step::flicker_cleared, true},
          {Step::inrush_reset, false}}},
        {"the inrush switchings settled, the flicker start skipped",
         {{Step::passed, false}, {Step::switching, false}, {Step::skipped, false}, {Step::flicker_run, true},
          {Step::switching, true}, {Step::flicker_cleared, true}, {Step::inrush_reset, false}}},
        {"a settled run replaces a marked one",
         {{Step::skipped, false}, {Step::flicker_run, true}, {Step::passed, true}, {Step::flicker_run, false}}},
        {"a switching given back takes its mark with it",
         {{Step::passed, false}, {Step::switching, false}, {Step::skipped, false}, {Step::switching, true},
          {Step::switching_given_back, false}, {Step::switching, true}, {Step::inrush_reset, false}}},
        {"a switching given back leaves the mark of those before it",
         {{Step::skipped, false}, {Step::switching, true}, {Step::switching, true},
          {Step::switching_given_back, true}}},
        {"a marked test opened, cleared, its switchings kept",
         {{Step::opened_marked, true}, {Step::flicker_cleared, true}, {Step::inrush_reset, false}}},
        {"a marked test without switchings opened and cleared",
         {{Step::opened_marked_without_inrush, true}, {Step::flicker_cleared, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marks are global, so both kinds of data are dropped first and a case begins
        // unmarked, whatever the one before left.
        take(Step::flicker_cleared);
        take(Step::inrush_reset);
        int n = 0;
        for (const MarkStep& s : c.steps) {
            take(s.step);
            // n counts from 0, so a failure names the step's index in its list.
            EXPECT_EQ(g_flicker_invalid, s.invalid) << "after step " << n;
            ++n;
        }
    }
    // Leaves no mark behind for other tests in the same program.
    take(Step::flicker_cleared);
    take(Step::inrush_reset);
}

} // namespace
