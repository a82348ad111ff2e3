// Clearing the wizard test window's harmonics or flicker test: memory, temporary files, lists,
// labels and the buttons' no-data state.
#include <cstdio>
#include <cstring>

#include "app/comment_table.h"
#include "app/neighbour_services.h"
#include "graphs/flicker_graph_state.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "app/settings.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_run.h"
#include "testrun/harm_tables.h"
#include "testrun/repeatability.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "panes/inrush_data.h"
#include "panes/waveform_block.h"

namespace {

constexpr int LAST_CACHE_NUMBER = 99;

void enable(int id, bool on) { EnableWindow(ui_find_control(id), on ? TRUE : FALSE); }

void zero_scroll_bar(int id) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    SetScrollInfo(ui_find_control(id), SB_CTL, &info, TRUE);
}

void empty_test(HarmTestRecord& t, bool with_source) {
    t.records.clear();
    for (int p = 0; p < HARM_PHASES; ++p) {
        t.sum[p] = t.maximum[p] = t.limit[p] = HarmonicSample{};
        t.sum_count[p] = 0;
        for (HarmExcursion& e : t.excursions[p]) e = HarmExcursion{};
        for (auto& order : t.results[p])
            for (double& v : order) v = 0.0;
        if (with_source)
            for (auto& order : t.source_results[p])
                for (double& v : order) v = 0.0;
    }
    t.test_date = TestDate{};
    t.record_count = 0;
    t.start_time = 0;
    t.averaging_limit = 0;
}

} // namespace

void harm_test_clear(HWND window, bool confirm) {
    if (confirm && MessageBoxA(window, "Are you sure you want to clear this data?", "Caldrix",
                               MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    comms_log_write("*** CLEAR RESULTS ***\n");
    SetWindowTextA(ui_find_control(ID_TIME_LEFT), "00:00:00");
    harm_repeatability_reset();
    if (g_harm_results_file) {
        std::fclose(g_harm_results_file);
        g_harm_results_file = nullptr;
    }
    std::remove(g_harm_results_path);
    for (int n = 0; n <= LAST_CACHE_NUMBER; ++n) std::remove(harm_cache_path(n).c_str());
    g_current_test = &g_harm_live_test;
    g_repeatability_limit = REPEATABILITY_LIMIT_MET;
    g_harm_results_final = false;
    g_harm_results_index = 0;
    g_harm_test_count = 0;
    g_harm_current_test_index = 0;
    g_harm_part = 0;
    char label[48];
    std::snprintf(label, sizeof label, "[%d] %d/%d", 0, 0, g_harmonics_settings.Repeatability);
    SetWindowTextA(ui_find_control(ID_TEST_COUNT), label);
    empty_test(g_harm_live_test, true);
    empty_test(g_harm_loaded_test, false);
    g_harm_dut_override = false;
    for (HarmonicSample& r : g_harm_latest_records) r = HarmonicSample{};
    g_test_exported = false;
    // A new test starts without the waveform check of the one cleared.
    std::memset(g_waveform_analysis_block, 0, WAVEFORM_BLOCK_SIZE);
    HWND list = ui_find_control(ID_HARM_TABLE);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    while (SendMessageA(list, LVM_DELETECOLUMN, 0, 0)) {
    }
    zero_scroll_bar(ID_HARM_TIME_SCROLL);
    zero_scroll_bar(ID_HARM_RECORD_SCROLL);
    g_test_comments.clear();
    SetWindowTextA(ui_find_control(ID_ELAPSED), "00:00:00.000");
    g_harm_table_mode = 0;
    g_harm_graph_mode = 0;
    harm_view_mode_from_combo(true);
    harm_table_columns(list);
    g_harm_run_state = HARM_IDLE;
    SetWindowTextA(ui_find_control(ID_HARM_START), "Start");
    SendMessageA(ui_find_control(ID_VIEW_MODE), CB_SETCURSEL, 0, 0);
    HWND marker = ui_find_control(ID_HARM_COMMENT_MARKER);
    EnableWindow(marker, FALSE);
    ShowWindow(marker, SW_HIDE);
    for (const int id : {ID_HARM_RECORD_SCROLL, ID_REPLAY, ID_NOTE, ID_HARM_EXPORT, ID_HARM_CLEAR}) enable(id, false);
    enable(ID_HARM_START, true);
    harm_tables_refresh(false);
    ui_show_test_harmonics_view(true);
}

bool flicker_test_clear(HWND window, bool confirm) {
    if (confirm && MessageBoxA(window, "Are you sure you want to clear this data?", "Caldrix", MB_YESNO) != IDYES)
        return false;
    SendMessageA(ui_find_control(ID_FLICKER_TABLE), LVM_DELETEALLITEMS, 0, 0);
    flicker_rows_forget();
    SendMessageA(ui_find_control(ID_FLICKER_RESULTS), LVM_DELETEALLITEMS, 0, 0);
    zero_scroll_bar(17722);
    EnableWindow(ui_find_control(17722), FALSE);
    flicker_show_times(nullptr);
    comms_log_write("*** CLEAR RESULTS ***\n");
    std::string reason;
    if (!flicker_records_clear(&reason)) {
        comms_log_write(("Flicker results file not deleted: " + reason + "\n").c_str());
        MessageBoxA(window, ("The flicker results file could not be deleted (" + reason +
                             "). Its old readings stay on disk until the program starts again.").c_str(),
                    "Caldrix", MB_OK | MB_ICONWARNING);
    }
    g_test_exported = false;
    for (const int id : {ID_PST_LEFT, ID_PST_RIGHT}) {
        HWND combo = ui_find_control(id);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("PST1"));
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
    }
    enable(ID_FLICKER_EXPORT, g_inrush_summary.test_count > 0);
    InvalidateRect(ui_test_flicker_pane(), nullptr, TRUE);
    if (g_flicker_view == 4) SendMessageA(window, WM_COMMAND, 17638, 0);
    enable(17641, false);
    return true;
}
