// Which of the data held were measured with the shared filter wait skipped; the flicker test's
// invalid mark is worked out from them alone.
#include "testrun/filter_wait_marks.h"

#include "app/neighbour_services.h"
#include "testrun/flicker_records.h"
#include "testrun/processing_filters.h"

namespace {

bool g_last_wait_skipped = false;
bool g_measured_unsettled[2] = {false, false};
bool g_inrush_unsettled_before_last = false;

void mark_test() {
    g_flicker_invalid = g_measured_unsettled[FILTER_DATA_FLICKER] || g_measured_unsettled[FILTER_DATA_INRUSH];
}

} // namespace

void flicker_filter_wait_ended(int result) {
    g_last_wait_skipped = result == FILTERS_SKIPPED;
    g_flicker_filter_done = true;
}

void filter_wait_data_taken(FilterWaitData data) {
    bool& unsettled = g_measured_unsettled[data];
    if (data == FILTER_DATA_INRUSH) g_inrush_unsettled_before_last = unsettled;
    // New readings replace the flicker test's; inrush switchings add to those held.
    unsettled = data == FILTER_DATA_FLICKER ? g_last_wait_skipped : unsettled || g_last_wait_skipped;
    mark_test();
}

void filter_wait_switching_given_back() {
    g_measured_unsettled[FILTER_DATA_INRUSH] = g_inrush_unsettled_before_last;
    mark_test();
}

void filter_wait_data_dropped(FilterWaitData data) {
    g_measured_unsettled[data] = false;
    mark_test();
}

void filter_wait_mark_loaded(bool invalid, bool inrush_held) {
    g_measured_unsettled[FILTER_DATA_FLICKER] = invalid;
    g_measured_unsettled[FILTER_DATA_INRUSH] = invalid && inrush_held;
    mark_test();
}
