// The DC dips test window: three pages (Setup, Schedule, Testing), the run of one row as three
// events, and the dialogs of its saved set-ups.
#pragma once

#include <cstdint>

#include "platform/winapi.h"

enum DcDipsPage : int { DCDIPS_PAGE_SETUP = 0, DCDIPS_PAGE_SCHEDULE = 1, DCDIPS_PAGE_TESTING = 2 };

// Dialog resources of the saved set-ups.
inline constexpr int DCDIPS_LOAD_DIALOG = 209;
inline constexpr int SETUP_SAVE_DIALOG = 210;

// The window's own command, posted when an entry of the Setup page loses the focus (lParam: its
// id): once the focus has moved, the entry is judged.
inline constexpr int DCDIPS_CMD_JUDGE_ENTRY = 1076;

// The smallest pause between the events of a row, in seconds.
inline constexpr int DCDIPS_MIN_PAUSE_S = 10;

extern int g_dcdips_page;
extern int g_dcdips_current;
// The event stage of the row on the Testing page, 0 to 16.
extern int g_dcdips_stage;
extern std::int32_t g_dcdips_timer;
extern int g_dcdips_pause_ms;
extern int g_dcdips_status_shown;
extern bool g_dcdips_refreshing;

// The entry from the wizard's step 7; false only when the engineer cancels the reconnection.
bool dcdips_open();
LRESULT dcdips_on_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Shows, fills and enables the current page; writes the Testing page's texts (with force false
// the stage texts only when the stage changed since they were written).
void dcdips_results_refresh();
void dcdips_status_refresh(bool force);

// The source's DC level programmed and read back, the link held; false when it did not take.
bool dcdips_supply_setup(double dc_voltage);
// One event of the current row uploaded on the open link (the run opens it around the upload and
// a check that it arrived).
void dcdips_program_source();

INT_PTR CALLBACK dcdips_save_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK dcdips_load_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK dcdips_export_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
