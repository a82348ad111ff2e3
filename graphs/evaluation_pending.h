// The evaluation the graphs read beyond the limits (summary quantities, verdict words and texts),
// declared here until the harmonics evaluation lands in testrun/; then this header and its file go.
#pragma once

#include <cstddef>

#include "testrun/harm_limits.h"
#include "testrun/harm_test_record.h"

// Phase verdict words and source verdict words of the test last finished or loaded.
extern int g_harm_phase_verdicts[HARM_PHASES];
extern int g_harm_source_verdicts[HARM_PHASES];
// The harmonics view of the test window: 0 Data, 1 Graph, 2 Table.
extern int g_test_view;

double harm_thc_of_record_at(const HarmTestRecord& test, int index, double iref);
double harm_pwhc_of_record_at(const HarmTestRecord& test, int index, double iref);

// "Phase 1: FAIL - AVG & PEAK", "PASS - POHC EXCEPTION"; source and waveform may be null.
char* harm_verdict_text(int verdict, const int* source, const unsigned char* waveform, char* out, int phase,
                        bool short_words);

// Makes the comment of a data point the tooltip of the pane's comment marker.
void harm_comment_tooltip(int data_number);
