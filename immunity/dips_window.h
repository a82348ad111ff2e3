// The voltage dips test window: its pages, run state and the dialogs it opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "immunity/dips_sequences.h"
#include "immunity/immunity_records.h"
#include "platform/winapi.h"

// Commands of the one-shot timer service: a timed phase ran out, and its progress ticks.
inline constexpr int DIPS_CMD_PHASE_EXPIRED = 1069;
inline constexpr int DIPS_CMD_PROGRESS = 1046;
inline constexpr int DIPS_CMD_FOCUS_NEXT = 134;
inline constexpr int DIPS_CMD_FOCUS_PREVIOUS = 135;
// The windows' own command: a hold has run long enough to ask the source whether it is there.
inline constexpr int DIPS_CMD_SOURCE_CHECK = 1074;

// Dialog resources.
inline constexpr int DIPS_SEQUENCE_DIALOG = 196;
inline constexpr int IMMUNITY_EXPORT_DIALOG = 197;
inline constexpr int DIPS_RUN_ALL_DIALOG = 215;

enum DipsPage : int { DIPS_PAGE_OVERVIEW = 0, DIPS_PAGE_CONFIGURE = 1, DIPS_PAGE_SCHEDULE = 2, DIPS_PAGE_SEQUENCE = 3 };

// The pauses are kept in milliseconds, so a pause typed with a fraction is played as typed.
struct RunAllSettings {
    std::int32_t pause_between_events_ms = 10000;
    std::int32_t pause_between_phases_ms = 5000;
    std::int32_t pause_between_tests_ms = 5000;
    bool sound_event_start = true;
    bool sound_event_end = true;
    bool sound_test_end = true;
    bool sound_sequence_change = true;
    bool sound_configuration_change = true;
};

extern int g_dips_page;
extern int g_dips_run_state;
extern bool g_dips_run_all;
extern std::int32_t g_dips_timer;
extern int g_dips_status_shown;
extern RunAllSettings g_run_all_settings;

// The entry from the wizard's step 6; false only when the engineer cancels the reconnection.
bool dips_open();
LRESULT dips_on_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Pages.
void dips_show_page();
void dips_overview_fill();
void dips_configure_fill();
void dips_schedule_fill();
bool dips_validate_config(HWND owner);
void dips_status_refresh(bool force);

// The source: set-up for the current configuration, and the upload of the current event.
bool dips_source_setup(bool link_open);
// Start Source, and Run All's switch-on: the generator mode and the configuration's supply, read
// back, before the output goes on (after a lost source the wizard's set-up before them).
void dips_output_on();
void dips_program_source();

// Dialogs.
INT_PTR CALLBACK run_all_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK dips_export_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK sequence_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Sequences.ini: its path, the list of sequences in a drop-down list, a sequence read into the
// current configuration of a list (a refused one leaves it as it was and says why), and a
// sequence deleted.
std::string sequences_ini_path();
void sequences_ini_list(HWND list);
SequenceRead sequences_ini_read(HWND list, std::vector<DipsConfig>& configs, std::string& refusal);
inline constexpr const char* kSequenceRefusedCaption = "Invalid Sequence";
void sequences_ini_delete(HWND list);
