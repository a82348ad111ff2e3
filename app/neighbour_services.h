// State and entry points the shell, the test windows and the panes share.
#pragma once

#include <cstdint>

#include "app/dates.h"
#include "platform/winapi.h"

// The inrush evaluation's duration (minutes) and final current and ripple (A; above 0 when
// results exist), kept by its window (immunity/inrush_eval_window.cpp).
extern int g_inrush_eval_minutes;
extern double g_inrush_eval_current;
extern double g_inrush_eval_ripple;

// The wizard test window's flicker run state (0 idle).
extern int g_flicker_run_state;


// The Excel Print Screen export: a worksheet with the picture of the given bitmap file, headed
// with the phase index the picture shows and, when given, what it shows ("Test 2 Harmonics Graph").
struct ExportOptions;
void excel_print_screen(const char* bitmap_path, const ExportOptions& options, int phase, const char* shows = nullptr);

// The main window's flicker pane: its minutes per Pst (1 for one-minute periods; 0 until the pane
// exists) and its invalid-results flag, which a skipped filter wait sets.
extern int g_flicker_pane_pst_minutes;
extern std::uint8_t g_flicker_results_invalid;

// The flicker run of the wizard test window.
extern int g_flicker_row_number;
extern bool g_flicker_filter_done;

// The inrush window's reset (panes/inrush_test.cpp).
void inrush_reset(HWND window);


// Test windows that the wizard opens; each shows its window and hides the wizard.
bool ih_open();

// Harmonics test runs: the run's single values that test files store.
extern int g_flicker_shown_period;            // Pst period shown by the flicker graph, from 0


// The date and time at which the current test began.
extern TestDate g_test_date;
