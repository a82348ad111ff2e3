// The "Processing Filters" wait that the flicker start and the inrush test share, and the mark a
// skipped one leaves: the flicker test is invalid while it holds data measured with the wait
// skipped, its own readings or the inrush switchings beside them, whatever is cleared, kept or
// opened from a file.
#pragma once

enum FilterWaitData : int { FILTER_DATA_FLICKER, FILTER_DATA_INRUSH };

// The end of a wait, either one's, with its result (processing_filters.h): it counts as passed for
// both until the analyser's periods change.
void flicker_filter_wait_ended(int result);
// Data are measured under the last wait from now on: the flicker run's readings, which replace any
// held, or one more inrush switching beside those held.
void filter_wait_data_taken(FilterWaitData data);
// The inrush switching taken last is not counted after all: the mark is as it was before it.
void filter_wait_switching_given_back();
// The data are gone: the flicker test cleared, or the inrush switchings reset.
void filter_wait_data_dropped(FilterWaitData data);
// A stored test opened with its mark: its readings, and its inrush switchings when it holds any,
// were measured under it.
void filter_wait_mark_loaded(bool invalid, bool inrush_held);
