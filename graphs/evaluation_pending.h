// The evaluation the graphs read (limits, summary quantities, verdict words and texts), declared
// here until the harmonics evaluation lands in testrun/; then this header and its file go.
#pragma once

#include <cstddef>

#include "testrun/harm_test_record.h"

// Phase verdict words and source verdict words of the test last finished or loaded.
extern int g_harm_phase_verdicts[HARM_PHASES];
extern int g_harm_source_verdicts[HARM_PHASES];
// The harmonics view of the test window: 0 Data, 1 Graph, 2 Table.
extern int g_test_view;

// Live limit of order n in amperes; 0 where no limit is known yet.
double harm_current_limit(int n, int harm_class, double current, double fundamental, double power_factor,
                          double power, bool force);
// IEC 61000-3-12 limits: selector 0 the order's limit, 1 THC, 2 PWHC; 0 where none is known yet.
double harm_3_12_limit_interpolate(int order, int type, int rsce, double iref, int selector);

double harm_pohc_average(const HarmonicSample& sum, int count);
double harm_min_record_value(const HarmTestRecord& test, int first, int last, int value);
double harm_thc_of_record_at(const HarmTestRecord& test, int index, double iref);
double harm_pwhc_of_record_at(const HarmTestRecord& test, int index, double iref);

// "Phase 1: FAIL - AVG & PEAK", "PASS - POHC EXCEPTION"; source and waveform may be null.
char* harm_verdict_text(int verdict, const int* source, const unsigned char* waveform, char* out, int phase,
                        bool short_words);

// Makes the comment of a data point the tooltip of the pane's comment marker.
void harm_comment_tooltip(int data_number);
