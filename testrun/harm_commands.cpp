// The harmonics command handler of the wizard test window: run commands, views, phases, tests,
// notes, export and the elapsed-time tick.
#include <cstdio>
#include <sys/stat.h>

#include "app/float_convert.h"
#include "app/comment_table.h"
#include "app/dates.h"
#include "app/neighbour_services.h"
#include "panes/harm_pane_comment.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "graphs/print_screen.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "files/file_services.h"
#include "testrun/export_dialogs.h"
#include "testrun/harm_demo.h"
#include "testrun/harm_run.h"
#include "testrun/harm_tables.h"
#include "testrun/repeatability_limit_dialog.h"
#include "wizard/test_settings.h"

// Turns the window's button presses and the messages of a harmonics run into calls on the run,
// table, graph and export code. harm_test_command picks the action by id; short actions are called
// directly, longer ones go through the helpers above it. The helpers share global state: the view,
// phase and test shown, the run state and the settings. Those that change what is shown update
// that state first, then rescale the graph, and repaint last, so that the repaint finds state and
// axes already agreeing.
bool g_test_exported = false;
bool g_harm_replay_running = false;

namespace {

// Same value as the Win32 notification CBN_SELENDOK, sent when the user's choice in the list is to
// be accepted.
constexpr int CBN_SELECTION_ACCEPTED = 9;
constexpr int CLASS_D_FRIDGE = 8;  // harmonics Class setting

void enable(int id, bool on) { EnableWindow(ui_find_control(id), on ? TRUE : FALSE); }

// An axis marked as fixed keeps its range; the other is fitted again to what is now shown.
void rescale() {
    if (!g_harm_graph_x_fixed) harm_graph_set_x_range();
    if (!g_harm_graph_y_fixed) harm_graph_scale_y();
}

// SendMessageA returns after the pane has handled the refresh, so callers must have finished their
// changes by then.
void repaint() { SendMessageA(ui_test_harmonics_pane(), WM_COMMAND, CMD_REFRESH, 0); }

void switch_view(int id) {
    // The view number is the button's distance from ID_VIEW_DATA, which itself gives 0, so the ids
    // of the view buttons must stay in step with the values of g_test_view.
    const int view = id - ID_VIEW_DATA;
    // Pressing the button of the current view must stop here, or the mode list would be emptied
    // and the test loaded again for nothing.
    if (view == g_test_view) return;
    g_test_view = view;
    ui_set_fonts(id, ID_VIEW_DATA, ID_VIEW_TABLE);
    SendMessageA(ui_find_control(ID_VIEW_MODE), CB_RESETCONTENT, 0, 0);
    harm_cache_load_test(g_harm_current_test_index);
    rescale();
    ui_show_test_harmonics_view(true);
    harm_tables_refresh(true);
    repaint();
}

// The phase counts from 0 to 2 and the label from 1 to 3. A step from 1 to 2 shows "Phase 3" and
// disables the next button; a step past either end changes nothing.
void step_phase(bool next) {
    if (next && g_shown_phase < 2) ++g_shown_phase;
    else if (!next && g_shown_phase > 0) --g_shown_phase;
    else return;
    char label[32];  // room for any int the compiler cannot rule out
    std::snprintf(label, sizeof label, "Phase %d", g_shown_phase + 1);
    SetWindowTextA(ui_find_control(ID_PHASE_LABEL), label);
    enable(ID_PHASE_PREVIOUS, g_shown_phase != 0);
    enable(ID_PHASE_NEXT, g_shown_phase != 2);
    rescale();
    repaint();
}

// Tests are numbered from 1, so the last valid index equals g_harm_test_count, not one less.
void step_test(bool next) {
    if (next && g_harm_current_test_index < g_harm_test_count) ++g_harm_current_test_index;
    else if (!next && g_harm_current_test_index > 1) --g_harm_current_test_index;
    else return;
    harm_show_test(g_harm_current_test_index);
}

bool file_exists(const char* path) {
    struct stat info{};
    return path[0] != '\0' && stat(path, &info) == 0;
}

void export_test(HWND window) {
    // A results file alone is not enough: at least one test must be counted too. A test loaded
    // from file passes the check below without either.
    const bool results = file_exists(g_harm_results_path) && g_harm_test_count >= 1;
    if (!results && !g_test_from_file) {
        MessageBoxA(window, "No results to export yet", "Export Error", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Disabled after the early return above, so that path has no buttons to restore.
    for (const int id : {ID_HARM_START, ID_HARM_CLEAR, ID_HARM_WFA, ID_HARM_EXPORT, ID_REPLAY}) enable(id, false);
    if (g_harmonics_settings.Class == CLASS_D_FRIDGE && g_harm_test_count > 1) {
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(REPEATABILITY_LIMIT_DIALOG), window, repeatability_limit_dlgproc, 0);
        // The window judges at the limit just chosen, as the reports about to be written do.
        harm_tables_refresh(false);
        repaint();
    }
    const auto target = static_cast<int>(
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(EXPORT_DIALOG), window, dlg_test_export, 0));
    // The launchers say themselves what they cannot do yet; nothing written is not an export.
    test_export_harmonics(window, target);
    enable(ID_HARM_EXPORT, true);
    enable(ID_REPLAY, true);
    const bool connected = g_analyser_link.connected != 0;
    enable(ID_HARM_START, connected);
    enable(ID_HARM_CLEAR, connected);
    enable(ID_HARM_WFA, g_harmonics_settings.Class == 6);
}

void add_note(HWND window) {
    // The scroll bar's position is the record number, and the note is stored under it.
    const int n = GetScrollPos(ui_find_control(ID_HARM_RECORD_SCROLL), SB_CTL);
    char text[CommentTable::TEXT_SIZE] = {};
    g_test_comments.lookup(n, text);
    if (!edit_comment(window, text, n)) return;
    g_test_comments.set(n, text);
    HWND marker = ui_find_control(ID_HARM_COMMENT_MARKER);
    ShowWindow(marker, SW_SHOW);
    EnableWindow(marker, TRUE);
    harm_comment_tooltip(n);
    harm_cache_save_shown_test();
}

// The timer's ticks show the time while a run measures; a tick that comes in after the stop would
// put back the time of the press over the length the run measured.
void elapsed_tick(LPARAM remaining) {
    if (g_harm_run_state != HARM_RUNNING) return;
    std::uint64_t elapsed = 0;
    if (g_harmonics_settings.Timed != 1) {
        // Duration is in minutes: 2.5 gives 150000 ms, and with 30000 ms left the elapsed time is
        // 120000 ms.
        const auto full = clamp_to<std::uint64_t>(g_harmonics_settings.Duration * 60.0f * 1000.0f);
        const auto left = static_cast<std::uint64_t>(static_cast<std::uint32_t>(remaining));
        // The values are unsigned, so a remainder above the full length would wrap to a huge time;
        // it shows as 0 instead.
        elapsed = left > full ? 0 : full - left;
    } else {
        // With Timed at 1 the count runs below zero: -5000 means 5000 ms elapsed. The low 32 bits
        // are read as signed and widened before negating, so even the smallest value cannot
        // overflow.
        elapsed = static_cast<std::uint64_t>(-static_cast<std::int64_t>(static_cast<std::int32_t>(remaining)));
    }
    DateTime parts{};
    ms_to_datetime(&parts, &elapsed, false);
    test_show_elapsed_time(parts);
}

// Only the running run's own thread reports its instrument lost.
void device_lost(HWND window, LPARAM run) {
    if (g_harm_run_state != HARM_RUNNING || !harm_run_goes_on(g_harm_measure, static_cast<std::uint32_t>(run))) return;
    // Set before the stop, so that whatever the stop runs can already see why the run ended.
    g_harm_device_lost = true;
    harm_test_start_stop(window, true);
}

} // namespace

LRESULT harm_test_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    switch (id) {
    case CMD_RUN_ENDED: return harm_test_finish(window, &g_harm_results_file);
    case CMD_REFRESH: harm_refresh_newest(window, static_cast<int>(lparam)); return 0;
    case CMD_ELAPSED_TICK: elapsed_tick(lparam); return 0;
    case CMD_SAMPLE_1PH: harm_take_record(window, lparam); return 0;
    case CMD_RUN_TIME_UP: harm_test_start_stop(window, true); return 0;
    case CMD_SAMPLES_3PH: harm_take_records_3ph(window, lparam); return 0;
    case CMD_DEVICE_LOST: device_lost(window, lparam); return 0;
    case CMD_SUPPLY_LOST: harm_supply_lost_question(window, static_cast<std::uint32_t>(lparam)); return 0;
    case CMD_DEMO_SOURCE: harm_demo_take_source(lparam); return 0;
    case ID_PRINT_SCREEN: print_screen_start(window, 1); return 0;
    case ID_SHUTDOWN_SOURCE: source_output_off_quick(); return 0;
    // A plain button click carries the control's handle in lparam, so the flag is false; a sender
    // passing 1 gets the same call as when the run's time is up.
    case ID_HARM_START: harm_test_start_stop(window, lparam == 1); return 0;
    case ID_HARM_CLEAR: harm_test_clear(window, true); return 0;
    case ID_HARM_WFA: ShowWindow(ui_waveform_window(), SW_SHOW); return 0;
    case ID_VIEW_DATA:
    case ID_VIEW_GRAPH:
    case ID_VIEW_TABLE: switch_view(id); return 0;
    case ID_VIEW_MODE:
        // The list also reports events such as opening and closing, which must not trigger a
        // redraw.
        if (HIWORD(wparam) != CBN_SELECTION_ACCEPTED) return 0;
        harm_tables_refresh(false);
        rescale();
        ui_show_test_harmonics_view(true);
        repaint();
        return 0;
    case ID_PHASE_PREVIOUS: step_phase(false); return 0;
    case ID_PHASE_NEXT: step_phase(true); return 0;
    case ID_HARM_EXPORT: export_test(window); return 0;
    case ID_NOTE: add_note(window); return 0;
    case ID_REPLAY: harm_replay_toggle(); return 0;
    case ID_TEST_PREVIOUS: step_test(false); return 0;
    case ID_TEST_NEXT: step_test(true); return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}
