// Demo mode: stored tests fetched on demand from the older-layout file that opening remembered
// (g_sim_test_path), for the harmonics run's replay, the waveform window, the flicker run and
// the inrush window while no analyser is connected.
#pragma once

#include <string>
#include <vector>

#include "files/harmonics_file.h"
#include "panes/waveform_block.h"
#include "panes/waveform_window.h"
#include "testrun/flicker_records.h"
#include "testrun/harm_test_record.h"

// The stored harmonics test whose records a demo run replays, and its phase count (0: none).
extern HarmTestRecord g_sim_source_test;
extern int g_sim_source_phase_count;
// Demo copies of the flicker run's per-phase records.
extern FlickerPhaseData g_sim_flicker_phase[FLICKER_PHASES];
extern FlickerBinsStore g_sim_flicker_bins[FLICKER_PHASES];
extern ExportSeriesPair g_sim_flicker_series[FLICKER_PHASES];
// Demo mode without a connected analyser: the callers are served from the remembered file.
bool demo_without_analyser();

// What one read of the remembered file's harmonics tests gave, before anything live changes.
struct DemoHarmonicsRead {
    bool has_test = false;
    int phase_count = 0;                  // of the stored test kind
    HarmTestRecord test;                 // test n, or the last one when n is outside 1 to N
    std::vector<unsigned char> waveform;  // the trailer, when n is outside 1 to N and the file has one
};
// Reads the remembered file up to test n (all tests and the trailer when n is outside 1 to N),
// as its magic's layout stores them, into out. It changes nothing live and reads only the
// remembered path, so the measurement thread may call it and hand the result over.
// False when there is no remembered harmonics file or it could not be read whole.
bool demo_harmonics_read(int n, bool keep_test, DemoHarmonicsRead& out);

// The replay source taken over from a read: the test and, when the read has one, the trailer
// into g_waveform_analysis_block. User-interface thread only.
void demo_harmonics_take(DemoHarmonicsRead& read);

// Stored test n into g_sim_source_test; a number outside 1 to N gives the last test and restores
// g_waveform_analysis_block. The series count and the comments of the test shown stay: they
// belong to the live tests, not to the file. A file that cannot be read whole changes nothing.
void testfile_read_harmonics_test(int n);
// The remembered file's waveform-analysis block into g_waveform_file_block; nothing else changes.
void testfile_read_harmonics_test_waveform();
// The remembered file's flicker records into the demo copies; the live invalid flag is cleared.
void testfile_read_flicker_test();
