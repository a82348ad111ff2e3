// The wizard test window: its procedure, its close sequence and the views of both families.
#include <cstdio>

#include "app/comment_table.h"
#include "app/control_builders.h"
#include "app/focus_nav.h"
#include "app/layout.h"
#include "app/neighbour_services.h"
#include "graphs/flicker_graph_state.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "graphs/result_lists.h"
#include "immunity/inrush_eval_window.h"
#include "app/startup.h"
#include "app/window_procs.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/settling_dialog.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_run.h"
#include "testrun/harm_tables.h"
#include "testrun/run_waits.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"
#include "panes/inrush_data.h"

int g_test_view = 2;

namespace {

constexpr int FLICKER_VIEW_TABLE = 3;
constexpr int FLICKER_VIEW_RESULTS = 4;
constexpr int STATUS_STRIP_HEIGHT = 24;
// The analyser needs this long after "*RST;" before it takes commands again.
constexpr DWORD RESET_PAUSE_MS = 5000;

HBRUSH g_output_off_brush = nullptr;
HBRUSH g_output_on_brush = nullptr;
int g_last_hover_id = 0;

bool visible(HWND window) { return window && IsWindowVisible(window); }

void show(int id, bool on) { ShowWindow(ui_find_control(id), on ? SW_SHOW : SW_HIDE); }
void enable(int id, bool on) { EnableWindow(ui_find_control(id), on ? TRUE : FALSE); }

void add_combo_item(HWND combo, const char* text) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// A mode past the View Mode items the Graph or Table view offers moves down.
void clamp_view_modes() {
    if (g_test_view == 1 && !g_harm_results_final && g_harm_graph_mode > 3) --g_harm_graph_mode;
    const bool difference = g_harm_results_final && g_harm_test_count >= 2;
    if (g_test_view != 0 && g_test_view != 1 && !difference && g_harm_table_mode > 2) --g_harm_table_mode;
}

// The View Mode items of the Graph and Table views.
void fill_view_mode_combo() {
    HWND combo = ui_find_control(ID_VIEW_MODE);
    if (g_test_view == 0) {
        EnableWindow(combo, FALSE);
        return;
    }
    EnableWindow(combo, TRUE);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    add_combo_item(combo, "Absolute");
    const bool source = g_harm_results_final && g_harmonics_settings.VerifySource > 1;
    int selected = 0;
    if (g_test_view == 1) {
        add_combo_item(combo, "Percentage");
        add_combo_item(combo, "Individual");
        if (g_harm_results_final) add_combo_item(combo, "Results");
        if (source) add_combo_item(combo, "Source");
        selected = g_harm_graph_mode;
    } else {
        if (g_harm_results_final) add_combo_item(combo, "Results");
        if (g_harm_results_final && g_harm_test_count >= 2) add_combo_item(combo, "Difference");
        if (source) add_combo_item(combo, "Source");
        selected = g_harm_table_mode;
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

bool comment_at_record_position() {
    const int position = GetScrollPos(ui_find_control(ID_HARM_RECORD_SCROLL), SB_CTL);
    return g_test_comments.lookup(position, nullptr);
}

void show_pane_controls(bool show_graph) {
    const int mode = g_harm_graph_mode;
    for (int id = 17700; id <= 17710; ++id) show(id, show_graph && mode != 2);
    show(17711, show_graph && mode == 2);
    show(17712, show_graph && mode == 2);
    show(ID_HARM_TIME_SCROLL, show_graph && mode == 2);
    show(ID_HARM_RECORD_SCROLL, show_graph && (mode == 0 || mode == 1));
    show(ID_HARM_COMMENT_MARKER, show_graph && (mode == 0 || mode == 1) && comment_at_record_position());
}

// Step 1 of the close sequence: a close is ignored while a run or a window that owns the moment is
// up, and while a harmonics run's end still waits for its thread (that wait lets a close in).
bool close_refused() {
    const bool owner_up = visible(ui_window_if_made(TOP_INRUSH)) || visible(ui_window_if_made(TOP_WAVEFORM)) ||
                          visible(g_settling_dialog);
    return owner_up || g_harm_measure.running || g_harm_measure.thread || g_flicker_run_state == 1;
}

bool unexported_data() {
    if (g_test_exported) return false;
    if (kind_is_harmonics(g_test_kind)) return g_harm_results_final;
    return kind_is_flicker(g_test_kind) && (g_flicker_row_number != 0 || g_inrush_summary.test_count > 0);
}

void close_sequence(HWND window) {
    static bool closing = false;  // the reset pause lets messages in, a second close among them
    if (closing || close_refused()) return;
    if (unexported_data() &&
        MessageBoxA(window, "You have unexported test data, are you sure you would like to exit?", "Unsaved Data",
                    MB_YESNO) != IDYES)
        return;
    closing = true;
    flicker_disarm_autostart();  // a test that was to start by itself no longer does
    if (g_source_settings.using_source && g_source_link.connected) source_output_off(false);
    if (g_analyser_link.connected) {
        comms_open_close(LINK_OPEN, &g_analyser_link);
        comms_send("*RST;\n", &g_analyser_link);
        wait_answering(RESET_PAUSE_MS);
        comms_open_close(LINK_CLOSE, &g_analyser_link);
    }
    if (g_test_from_file) wizard_set_step(WIZARD_STEP_WELCOME);
    harm_test_clear(window, false);
    flicker_test_clear(window, false);
    inrush_reset(nullptr);
    inrush_eval_reset();
    g_test_from_file = false;
    g_flicker_filter_done = false;
    ShowWindow(g_wizard_window, SW_SHOW);
    ShowWindow(window, SW_HIDE);
    g_analyser_link.connected = 0;
    closing = false;
}

void on_create(HWND window) {
    center_window_over(window, nullptr);
    ui_create_wizard_test_controls(window);
    test_window_family_layout();
    harm_table_columns(ui_find_control(ID_HARM_TABLE));
    results_list_columns14(ui_find_control(ID_FLICKER_TABLE));
    results_list_columns5(ui_find_control(ID_FLICKER_RESULTS));
    constexpr LPARAM list_style = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
    for (const int id : {ID_HARM_TABLE, ID_FLICKER_TABLE, ID_FLICKER_RESULTS})
        SendMessageA(ui_find_control(id), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, list_style);
    g_output_off_brush = CreateSolidBrush(RGB(50, 250, 50));
    g_output_on_brush = CreateSolidBrush(RGB(250, 50, 50));
}

void on_size(WPARAM kind) {
    if (kind == SIZE_MINIMIZED) return;
    ui_layout_all();
    if (kind_is_harmonics(g_test_kind))
        SendMessageA(ui_test_harmonics_pane(), WM_COMMAND, CMD_REFRESH, g_test_view == 0 ? 1 : 0);
    else
        SendMessageA(ui_test_flicker_pane(), WM_COMMAND, CMD_REFRESH, 1);
}

void on_paint(HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    client.bottom -= STATUS_STRIP_HEIGHT;
    // The class registers a system colour index plus 1 as its background.
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    GetClassInfoExA(g_hinstance, "REDIZWizardTestWClass", &wc);
    FillRect(dc, &client, GetSysColorBrush(static_cast<int>(reinterpret_cast<INT_PTR>(wc.hbrBackground)) - 1));
    EndPaint(window, &paint);
}

// The inrush window, the waveform window and the settling dialog stay in front of this window.
HWND window_in_front() {
    for (HWND w : {ui_window_if_made(TOP_INRUSH), ui_window_if_made(TOP_WAVEFORM), g_settling_dialog})
        if (visible(w)) return w;
    return nullptr;
}

void on_show(HWND window, WPARAM showing) {
    if (visible(ui_window_if_made(TOP_INRUSH))) {
        ShowWindow(window, SW_SHOWNOACTIVATE);
        ShowWindow(ui_inrush_window(), SW_SHOW);
    } else if (visible(ui_window_if_made(TOP_WAVEFORM)) && visible(g_settling_dialog)) {
        ShowWindow(window, SW_SHOWNOACTIVATE);
        ShowWindow(ui_waveform_window(), SW_SHOW);
    } else if (showing) {
        test_window_family_layout();
        ui_layout_all();
    }
}

LRESULT on_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    if (kind_is_harmonics(g_test_kind)) {
        const bool waveform_up = visible(ui_window_if_made(TOP_WAVEFORM)) || visible(g_settling_dialog);
        if (id != ID_SHUTDOWN_SOURCE && waveform_up) return 0;
        return harm_test_command(window, message, wparam, lparam);
    }
    if (id != ID_SHUTDOWN_SOURCE && visible(ui_window_if_made(TOP_INRUSH))) return 0;
    return flicker_test_command(window, message, wparam, lparam);
}

LRESULT on_notify(LPARAM lparam) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
    if (header->code == BCN_HOTITEMCHANGE) {
        wizard_set_status_caption(static_cast<int>(header->idFrom));
        return 0;
    }
    if (header->code == NM_CUSTOMDRAW) {
        if (header->idFrom == ID_FLICKER_TABLE) return results_list_customdraw(lparam);
        if (header->idFrom == ID_HARM_TABLE) return results_list_customdraw_difference(lparam);
    }
    if (header->idFrom == ID_HARM_TABLE) return harm_table_notify(lparam);
    return 0;
}

LRESULT on_static_colour(HWND window, WPARAM wparam, LPARAM lparam) {
    const LRESULT standard = DefWindowProcA(window, WM_CTLCOLORSTATIC, wparam, lparam);
    if (GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) != ID_SOURCE_STATUS) return standard;
    HDC dc = reinterpret_cast<HDC>(wparam);
    SetBkMode(dc, TRANSPARENT);
    const bool on = g_source_output_on;
    SetTextColor(dc, on ? RGB(255, 255, 255) : RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(on ? g_output_on_brush : g_output_off_brush);
}

void on_mouse_move(LPARAM point) {
    const int id = ui_hit_test_wizard_test(point);
    if (id == 0 || id != g_last_hover_id) wizard_set_status_caption(id);
    g_last_hover_id = id;
}

} // namespace

LRESULT CALLBACK wizard_test_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        on_create(window);
        return 0;
    case WM_DESTROY:
        DeleteObject(g_output_off_brush);
        DeleteObject(g_output_on_brush);
        g_output_off_brush = g_output_on_brush = nullptr;
        close_sequence(window);
        return 0;
    case WM_SIZE:
        on_size(wparam);
        return 0;
    case WM_PAINT:
        on_paint(window);
        return 1;
    case WM_ERASEBKGND:
        return 1;
    case WM_CLOSE:
        close_sequence(window);
        return 0;
    case WM_SHOWWINDOW:
        on_show(window, wparam);
        return 0;
    case WM_GETMINMAXINFO: {
        const WindowRecord& top = g_top_windows[TOP_WIZARD_TEST];
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = top.current.width;
        info->ptMinTrackSize.y = top.current.height;
        return 0;
    }
    case WM_WINDOWPOSCHANGING:
        if (HWND front = window_in_front()) {
            reinterpret_cast<WINDOWPOS*>(lparam)->hwndInsertAfter = front;
            ShowWindow(front, SW_SHOW);
        }
        return DefWindowProcA(window, message, wparam, lparam);
    case WM_NOTIFY:
        return on_notify(lparam);
    case WM_COMMAND:
        return on_command(window, message, wparam, lparam);
    case WM_CTLCOLORSTATIC:
        return on_static_colour(window, wparam, lparam);
    case WM_MOUSEMOVE:
        on_mouse_move(lparam);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

void ui_show_test_harmonics_controls(bool show_it) {
    const bool pane_view = g_test_view == 0 || g_test_view == 1;
    ShowWindow(ui_test_harmonics_pane(), show_it && pane_view ? SW_SHOW : SW_HIDE);
    show(ID_HARM_TABLE, show_it && !pane_view);
    enable(ID_PRINT_SCREEN, pane_view);
    show_pane_controls(show_it && g_test_view == 1);
    fill_view_mode_combo();
}

void ui_show_test_harmonics_view(bool show_it) {
    clamp_view_modes();
    ui_show_test_harmonics_controls(show_it);
    harm_graph_set_x_range();
    harm_graph_scale_y();
    for (auto& cell : g_harm_cells) cell.second.active = false;
    SendMessageA(ui_test_harmonics_pane(), WM_COMMAND, CMD_REFRESH, 1);
}

void ui_show_test_flicker_view(bool show_it) {
    const int view = g_flicker_view;
    const bool pane_view = view <= 2;
    ShowWindow(ui_test_flicker_pane(), show_it && pane_view ? SW_SHOW : SW_HIDE);
    show(ID_FLICKER_TABLE, show_it && view == FLICKER_VIEW_TABLE);
    show(ID_FLICKER_RESULTS, show_it && view == FLICKER_VIEW_RESULTS);
    for (int id = 17716; id <= 17719; ++id) show(id, show_it && view == 1);
    show(17722, show_it && view == 1);
    show(17720, show_it && view == 2);
    show(17721, show_it && view == 2);
    enable(ID_PRINT_SCREEN, pane_view);
    flicker_graph_clear_hover_cells();
    SendMessageA(ui_test_flicker_pane(), WM_COMMAND, CMD_REFRESH, 1);
}
