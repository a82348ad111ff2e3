// Demo mode: stored tests fetched on demand from the older-layout file that opening remembered
// (g_sim_test_path), for the harmonics run's replay, the waveform window, the flicker run and
// the inrush window while no analyser is connected.
#pragma once

#include <string>
#include <vector>

#include "files/harmonics_file.h"
#include "panes/waveform_block.h"
#include "testrun/flicker_records.h"
#include "testrun/harm_test_record.h"

// The stored harmonics test whose records a demo run replays.
extern HarmTestRecord g_sim_source_test;
// Demo copies of the flicker run's per-phase records.
extern FlickerPhaseData g_sim_flicker_phase[FLICKER_PHASES];
extern FlickerBinsStore g_sim_flicker_bins[FLICKER_PHASES];
extern ExportSeriesPair g_sim_flicker_series[FLICKER_PHASES];
// The waveform window's own copy of the waveform-analysis block.
extern unsigned char g_waveform_window_block[WAVEFORM_BLOCK_SIZE];

// What one read of the remembered file's harmonics tests gave, before anything live changes.
struct DemoHarmonicsRead {
    int last_read = 0;       // number of the last test read (0: none)
    StoredComments comments;  // that test's comments
    bool has_test = false;
    HarmTestRecord test;                 // test n, or the last one when n is outside 1 to N
    std::vector<unsigned char> waveform;  // the trailer, when n is outside 1 to N and the file has one
};
// Reads the remembered file up to test n (all tests and the trailer when n is outside 1 to N),
// as its magic's layout stores them, into out. It changes nothing live and reads only the
// remembered path, so the measurement thread may call it and hand the result over.
// False when there is no remembered harmonics file or it could not be read whole.
bool demo_harmonics_read(int n, bool keep_test, DemoHarmonicsRead& out);

// Stored test n into g_sim_source_test, with g_harm_test_count and g_test_comments as the read
// left them; a number outside 1 to N gives the last test and restores g_waveform_analysis_block.
// A file that cannot be read whole changes nothing.
void testfile_read_harmonics_test(int n);
// The remembered file's waveform-analysis block into g_waveform_window_block.
void testfile_read_harmonics_test_waveform();
// The remembered file's flicker records into the demo copies; the live invalid flag is cleared.
void testfile_read_flicker_test();
