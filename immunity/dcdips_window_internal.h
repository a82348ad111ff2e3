// What the DC dips window's own files share.
#pragma once

#include <string>

#include "app/dates.h"
#include "immunity/immunity_records.h"
#include "platform/winapi.h"

// The set-up row of a schedule line's buttons, -1 for a heading or an empty line.
int dcdips_line_row(int line);
// What the Setup page shows in a row's level (2), high level (4) or duration (6) edit.
std::string dcdips_field_text(const DcDipRow& row, int column);
// The DC voltage of the set-up written into its field and its copy on the other pages.
void dcdips_show_voltage();
// The stage a row gets when the Testing page turns to it.
int dcdips_rest_stage(int row);
// The test's date is the start of the first run among the rows judged or running. A test opens
// with no run of its own, its rows judged already (a test opened from its file) dated `stored`.
void dcdips_run_dates_open(const TestDate& stored);
// dcdips_check of a set-up with the DC voltage field's text, its refusal shown over the window.
bool dcdips_check_told(HWND window, DcDipsSetup& setup);
// Ends a running row without touching the source: the pending phase and trigger go.
void dcdips_stop_run();
void dcdips_close(HWND window);
