// The flicker family's commands of the wizard test window: the buttons, the views, the phase
// arrows, export, and the messages of a flicker run.
#include <cstdio>

#include "app/app_dialogs.h"
#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/ui_fonts.h"
#include "graphs/harm_graph_state.h"
#include "app/window_records.h"
#include "graphs/print_screen.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "panes/inrush_window.h"
#include "testrun/export_dialogs.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"

namespace {

void enable(int id, bool on) { EnableWindow(ui_find_control(id), on ? TRUE : FALSE); }

bool single_phase_arrows(int kind) {
    switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 10: case 30: case 32: case 33: case 35: case 36: case 37:
    case 80: case 82: case 84: case 86: case 88: case 90: case 95: case 97:
        return true;
    default:
        return false;
    }
}

void refresh_pane() {
    flicker_graph_time_range();
    flicker_graph_value_range();
    SendMessageA(ui_test_flicker_pane(), WM_COMMAND, CMD_REFRESH, 0);
}

void phase_label() {
    char text[24];
    std::snprintf(text, sizeof text, "Phase %d", g_shown_phase + 1);
    SetWindowTextA(ui_find_control(ID_FLICKER_PHASE_LABEL), text);
}

void select_view(int id) {
    g_flicker_view = id - ID_FLICKER_VIEW_FIRST;
    ui_set_fonts(id, ID_FLICKER_VIEW_FIRST, ID_FLICKER_VIEW_RESULTS);
    if (g_flicker_view == 1 || g_flicker_view == 2) {
        flicker_graph_time_range();
        flicker_graph_value_range();
    }
    ui_show_test_flicker_view(true);
    SendMessageA(ui_test_flicker_pane(), WM_COMMAND, CMD_REFRESH, 0);
}

void previous_phase() {
    if (g_shown_phase >= 1) {
        --g_shown_phase;
        phase_label();
        refresh_pane();
    }
    enable(ID_FLICKER_PHASE_PREVIOUS, g_shown_phase > 0);
    enable(ID_FLICKER_PHASE_NEXT, !single_phase_arrows(g_test_kind));
}

void next_phase() {
    const int phases = flicker_phase_count(g_test_kind);
    if (g_shown_phase + 1 < phases) {
        ++g_shown_phase;
        phase_label();
        refresh_pane();
    }
    enable(ID_FLICKER_PHASE_NEXT, g_shown_phase != phases - 1);
    enable(ID_FLICKER_PHASE_PREVIOUS, true);
}

void export_test(HWND window) {
    for (const int id : {static_cast<int>(ID_FLICKER_START), ID_FLICKER_INRUSH, static_cast<int>(ID_FLICKER_EXPORT)}) enable(id, false);
    const auto target = static_cast<int>(
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(EXPORT_DIALOG), window, dlg_test_export, 0));
    test_export_flicker(window, target);
    enable(ID_FLICKER_EXPORT, true);
    enable(ID_FLICKER_START, g_analyser_link.connected != 0);
    enable(ID_FLICKER_INRUSH, true);
}

} // namespace

LRESULT flicker_test_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    switch (id) {
    case ID_PRINT_SCREEN: print_screen_start(window, 2); return 0;
    case ID_SHUTDOWN_SOURCE: source_output_off_quick(); return 0;
    case ID_FLICKER_START: flicker_test_start_stop(window, lparam == 1); return 0;
    case ID_FLICKER_INRUSH: inrush_window_open(); return 0;
    case ID_FLICKER_PHASE_PREVIOUS: previous_phase(); return 0;
    case ID_FLICKER_PHASE_NEXT: next_phase(); return 0;
    case ID_FLICKER_EXPORT: export_test(window); return 0;
    case CMD_RUN_ENDED: {
        SCROLLINFO scroll{};
        scroll.cbSize = sizeof scroll;
        scroll.fMask = SIF_ALL;
        GetScrollInfo(ui_find_control(ID_FLICKER_RESULTS), SB_VERT, &scroll);
        flicker_test_finish(window, lparam, &scroll);
        g_flicker_end_requested = false;
        return 0;
    }
    case CMD_RUN_TIME_UP: return 0;
    case CMD_SAMPLE_1PH:
    case CMD_FLICKER_READINGS_2PH:
    case CMD_SAMPLES_3PH: flicker_take_readings(window, id, lparam); return 0;
    case CMD_FLICKER_BINS_1PH:
    case CMD_FLICKER_BINS_2PH:
    case CMD_FLICKER_BINS_3PH: flicker_take_bins(window, id, lparam); return 0;
    case CMD_REFRESH: flicker_refresh(window); return 0;
    case CMD_FLICKER_ROWS: flicker_rows(window); return 0;
    default: break;
    }
    if (id >= ID_FLICKER_VIEW_FIRST && id <= ID_FLICKER_VIEW_RESULTS) {
        select_view(id);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}
