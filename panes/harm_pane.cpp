// The harmonics pane of the main window: its state, window procedure, view buttons, lists,
// START / STOP / CLEAR and comments. The run itself is in harm_pane_run.cpp.
#include "panes/harm_pane.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "app/comment_table.h"
#include "app/neighbour_services.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/connection_record.h"
#include "graphs/result_lists.h"
#include "panes/harm_results.h"
#include "panes/harm_pane_comment.h"
#include "panes/harm_pane_rows.h"
#include "panes/saved_setups.h"
#include "testrun/harm_verdicts.h"

// Drives the harmonics pane through a cycle of idle, running and stopped, with one button acting
// as START, STOP and CLEAR. Button presses and the run's notifications both reach
// harm_pane_command as WM_COMMAND and are passed on from there. The view buttons refill one shared
// combo box, whose selection is then read back as the graph or table mode and decides what the
// list shows. Most functions share g_harm_pane, so the order in which its flags and modes change
// relative to those refreshes matters.
HarmPaneState g_harm_pane;
// Handed to the run thread by address, so it has to live as long as the thread does; static
// storage ensures that.
HarmPaneThreadStart g_harm_pane_thread;
// Set once a set-up has returned nonzero; nothing here clears it again.
bool g_harm_setup_done = false;

namespace {

constexpr int CBN_SELENDOK_CODE = 9;
// Phase and Time, five measured values and the harmonics; checked against HARM_ORDERS where the
// columns are built.
constexpr int DATA_COLUMNS = 47;
constexpr int RESULTS_COLUMNS = 5;
// Menu bar positions the pane disables while it runs.
constexpr int MENU_IMPORT_EXPORT = 1;
// Positions count from 0, as MF_BYPOSITION requires, so inserting a menu in front of these shifts
// them.
constexpr int MENU_HARMONICS = 2;
constexpr int MENU_FLICKER = 3;
constexpr int MAIN_READ_LMQ = 11000;
constexpr int MAIN_SETUP_LMQ = 11001;

HWND harm_control(int id) { return ui_find_control(id); }

void enable_harm_control(int id, bool on) { EnableWindow(harm_control(id), on ? TRUE : FALSE); }

void set_text(int id, const char* text) { SetWindowTextA(harm_control(id), text); }

HWND view_combo() { return harm_control(HP_VIEW_COMBO); }

void combo_add(const char* text) { SendMessageA(view_combo(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

void combo_select(int index) { SendMessageA(view_combo(), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

// With nothing selected, CB_GETCURSEL returns a negative value; it is treated as entry 0 so that
// the result can serve as a mode.
int combo_selection() {
    const LRESULT sel = SendMessageA(view_combo(), CB_GETCURSEL, 0, 0);
    return sel < 0 ? 0 : static_cast<int>(sel);
}

// Range, page and position are written together as zeros, which leaves the bar with nothing to
// scroll.
void set_scroll_empty(int id) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    SetScrollInfo(harm_control(id), SB_CTL, &info, TRUE);
}

// The remaining columns move down after a deletion, so column 0 is removed until the message
// reports failure; no count is needed.
void delete_all_columns(HWND list) {
    while (SendMessageA(list, LVM_DELETECOLUMN, 0, 0)) {
    }
}

// The record of the results window's record scroll bar.
int record_scroll_position() {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    GetScrollInfo(harm_control(HR_RECORD_SCROLL), SB_CTL, &info);
    return info.nPos;
}

// A range whose flag is set is left as it is; the others follow the data.
void recompute_ranges() {
    if (!g_harm_ranges.harmonic_range_set) harm_pane_set_x_range();
    if (!g_harm_ranges.amplitude_range_set) harm_pane_scale_y();
}

void select_view(int id) {
    HarmPaneState& s = g_harm_pane;
    // Relies on the three button ids being consecutive and in the same order as the view values.
    s.view = id - HP_VIEW_REAL_TIME;
    ui_set_fonts(id, HP_VIEW_REAL_TIME, HP_VIEW_TABLE);
    // Deleted from the highest index down, because removing entry 1 first would shift the others.
    // Entry 0, "Absolute", stays in place, and deleting an entry that does not exist does nothing.
    for (const int entry : {3, 2, 1}) SendMessageA(view_combo(), CB_DELETESTRING, static_cast<WPARAM>(entry), 0);
    int stored = 0;
    if (s.view == HPV_REAL_TIME) {
        enable_harm_control(HP_VIEW_COMBO, false);
    } else if (s.view == HPV_GRAPH) {
        enable_harm_control(HP_VIEW_COMBO, true);
        combo_add("Percentage");
        combo_add("Individual");
        // Comes last, at index 3, so the indexes of the other graph modes are the same with or
        // without fetched results.
        if (s.results_fetched) combo_add("Results");
        stored = s.graph_mode;
    } else {
        enable_harm_control(HP_VIEW_COMBO, true);
        if (s.results_fetched) combo_add("Results");
        stored = s.table_mode;
    }
    // A stored mode of 3 without fetched results would name a missing entry, so 0 is taken
    // instead. The selection must be made before harm_pane_refresh_view, which reads it back into
    // the mode.
    combo_select(stored < 3 || (stored == 3 && s.results_fetched) ? stored : 0);
    recompute_ranges();
    harm_pane_refresh_view();
    ui_show_harmonics_view(true);
}

// STOPped run, clear confirmed: everything of the run goes, in the order the pane clears it.
void clear_run(HWND window) {
    HarmPaneState& s = g_harm_pane;
    s.latest = HarmonicSample{};
    for (HarmOrderResult& r : s.results) r = HarmOrderResult{};
    DeleteFileA(g_harm_results_path);
    set_text(HP_START, "START");
    s.maximum = HarmonicSample{};
    pane_menu_bar_items(true, {MENU_IMPORT_EXPORT});
    // Cleared before the view command is sent again below, since select_view would otherwise offer
    // "Results" once more.
    s.results_fetched = false;
    s.run_state = HPR_IDLE;
    g_harm_pane_thread.last_index = 0;
    // Excursions are indexed from 0 but orders count from 1, hence n + 1 for the limit.
    for (int n = 0; n < HARM_ORDERS; ++n) {
        s.excursions[n] = HarmExcursion{};
        s.limit.values[harm_order_value(n + 1)] = 0.0;
    }
    s.sum = HarmonicSample{};
    s.summed = 0;
    s.records.clear();
    HWND list = harm_control(HP_LIST);
    harm_pane_list_clear(list);
    delete_all_columns(list);
    // SendMessage returns after select_view has rebuilt the combo box, so the lines that follow
    // work on the new entries. The real-time view has its combo box disabled and is not rebuilt.
    if (s.view == HPV_GRAPH) SendMessageA(window, WM_COMMAND, HP_VIEW_GRAPH, 0);
    else if (s.view == HPV_TABLE) SendMessageA(window, WM_COMMAND, HP_VIEW_TABLE, 0);
    // In table or real-time view the rebuild does not touch graph_mode, so a results mode could
    // outlive the results without this line.
    if (s.graph_mode == HPG_RESULTS) s.graph_mode = HPG_ABSOLUTE;
    combo_select(s.graph_mode);
    set_scroll_empty(HR_TIME_SCROLL);
    set_scroll_empty(HR_RECORD_SCROLL);
    g_harmonics_comments.clear();
    s.first_time = 0;
    harm_pane_show_elapsed(DateTime{});
    // Must precede harm_pane_build_columns, which picks the set of columns from table_mode.
    s.table_mode = 0;
    harm_pane_build_columns(list);
    combo_select(0);
    // Without a link to the analyser the two main window buttons stay disabled.
    const bool connected = g_analyser_link.connected != 0;
    enable_harm_control(MAIN_READ_LMQ, connected);
    enable_harm_control(MAIN_SETUP_LMQ, connected);
    enable_harm_control(HR_COMMENT_MARKER, false);
    ShowWindow(harm_control(HR_COMMENT_MARKER), SW_HIDE);
    enable_harm_control(HR_RECORD_SCROLL, false);
    enable_harm_control(HP_COMMENT, false);
    harm_pane_refresh_view();
    ui_show_harmonics_view(true);
}

void start_run(HWND window) {
    HarmPaneState& s = g_harm_pane;
    s.run_state = HPR_RUNNING;
    // Limits of the previous run must not carry over into the new one.
    for (int n = 1; n <= HARM_ORDERS; ++n) s.limit.values[harm_order_value(n)] = 0.0;
    HarmPaneThreadStart& t = g_harm_pane_thread;
    // A thread handle that is still set means that a thread is already there, and no second one is
    // started. The fields are filled in before CreateThread because the new thread may read them
    // at once.
    if (!t.thread) {
        t.pane = window;
        t.parent = GetParent(window);
        t.run = true;
        t.thread = CreateThread(nullptr, 0, harm_pane_thread, &t, 0, nullptr);
    }
    // Set-up, menus and the main window's two buttons are locked while running; clear_run
    // re-enables the import/export menu, and the two buttons if connected.
    enable_harm_control(HP_SETUP, false);
    pane_menu_bar_items(false, {MENU_IMPORT_EXPORT, MENU_HARMONICS, MENU_FLICKER});
    enable_harm_control(MAIN_SETUP_LMQ, false);
    enable_harm_control(MAIN_READ_LMQ, false);
    set_text(HP_START, "STOP");
}

void comment_on_shown_record(HWND window) {
    // Read once, so that the lookup, the dialog, the saved text and the tooltip all refer to the
    // same record.
    const int index = record_scroll_position();
    char text[CommentTable::TEXT_SIZE] = {};
    if (!g_harmonics_comments.lookup(index, text)) text[0] = '\0';
    // When the dialog is not confirmed, the stored comment and the marker stay unchanged.
    if (!edit_comment(window, text, index)) return;
    g_harmonics_comments.set(index, text);
    ShowWindow(harm_control(HR_COMMENT_MARKER), SW_SHOW);
    enable_harm_control(HR_COMMENT_MARKER, true);
    harm_pane_comment_tooltip(index);
}

void append_results_row(int order) {
    char row[HARM_PANE_RESULTS_ROW_SIZE];
    harm_pane_results_row(order, row, sizeof row);
    harm_pane_rows().append_text(row);
}

} // namespace

LRESULT CALLBACK harm_pane_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: return 0;
    case WM_COMMAND: return harm_pane_command(window, message, wparam, lparam);
    case WM_NOTIFY:
        if (reinterpret_cast<const NMHDR*>(lparam)->idFrom == HP_LIST) return harm_pane_list_notify(lparam);
        return DefWindowProcA(window, message, wparam, lparam);
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

LRESULT harm_pane_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (LOWORD(wparam)) {
    case HP_SETUP:
        // A zero result leaves START as it was, so it stays enabled if an earlier set-up had
        // succeeded.
        if (harm_setup_run(window) != 0) {
            g_harm_setup_done = true;
            enable_harm_control(HP_START, true);
        }
        return 0;
    case HP_VIEW_REAL_TIME:
    case HP_VIEW_GRAPH:
    case HP_VIEW_TABLE: select_view(LOWORD(wparam)); return 0;
    case HP_VIEW_COMBO:
        // The combo box sends several notifications while in use; the view is refreshed only for a
        // confirmed choice.
        if (HIWORD(wparam) == CBN_SELENDOK_CODE) {
            harm_pane_refresh_view();
            ui_show_harmonics_view(true);
        }
        return 0;
    case HP_START: harm_pane_start_stop_clear(window); return 0;
    case HP_COMMENT: comment_on_shown_record(window); return 0;
    case HARM_PANE_RUN_ENDED: harm_pane_end_of_run(window); return 0;
    case HARM_PANE_READ_BACK: harm_pane_read_back(window); return 0;
    case HARM_PANE_NEW_SAMPLE: harm_pane_new_sample(window, lparam); return 0;
    // The message does not end the run by itself: the state stays as it is until the user presses
    // STOP.
    case HARM_PANE_NO_DATA:
        MessageBoxA(window,
                    "The instrument did not report any data. Press STOP to end the measurement and check its "
                    "connection and set-up.",
                    "Caldrix", MB_OK | MB_ICONERROR);
        return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

void harm_pane_create_controls() {
    harm_pane_build_columns(harm_control(HP_LIST));
    ui_show_harmonics_view(false);
    combo_add("Absolute");
    combo_add("Peak");
    combo_select(0);
    set_scroll_empty(HR_RECORD_SCROLL);
    enable_harm_control(HR_RECORD_SCROLL, false);
}

// Reads the combo box back into the mode of the current view, then rebuilds what depends on it.
// Callers therefore set the selection first.
void harm_pane_refresh_view() {
    CursorGuard wait;
    HarmPaneState& s = g_harm_pane;
    if (s.view == HPV_GRAPH) {
        s.graph_mode = combo_selection();
    } else if (s.view == HPV_TABLE) {
        s.table_mode = combo_selection();
        HWND list = harm_control(HP_LIST);
        // Redrawing is off while rows and columns are replaced, so the list does not flicker
        // through the half-built states.
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        // While a run is adding records, the rows in the list are kept; a rebuild happens when
        // there is nothing yet or when the finished results can be read.
        if (s.results_fetched || s.records.empty()) {
            harm_pane_list_clear(list);
            harm_pane_build_columns(list);
            if (s.table_mode == 0 && s.results_fetched) harm_pane_fill_data_list();
            else if (s.table_mode == 1) harm_pane_fill_results_list();
        }
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    }
    enable_harm_control(HP_COMMENT, (s.graph_mode == HPG_ABSOLUTE || s.graph_mode == HPG_PERCENTAGE) && s.results_fetched);
    harm_results_enable_controls();
}

void harm_pane_start_stop_clear(HWND window) {
    switch (g_harm_pane.run_state) {
    case HPR_IDLE: start_run(window); break;
    case HPR_RUNNING:
        // Posted, not sent, so the caption and HPR_STOPPED are in place before
        // harm_pane_end_of_run is called.
        PostMessageA(window, WM_COMMAND, HARM_PANE_RUN_ENDED, 0);
        set_text(HP_START, "CLEAR");
        g_harm_pane.run_state = HPR_STOPPED;
        break;
    default:
        if (MessageBoxA(window, "Are you sure you want to clear this data?", "Caldrix", MB_YESNO | MB_ICONWARNING) ==
            IDYES)
            clear_run(window);
        break;
    }
}

void harm_pane_build_columns(HWND list) {
    RECT client{};
    GetClientRect(list, &client);
    // The vertical scroll bar's width is taken off first, so the five results columns fit beside
    // it: 1017 - 17 = 1000 gives 200 pixels per column.
    const int w = client.right - client.left - GetSystemMetrics(SM_CXVSCROLL);
    delete_all_columns(list);
    if (g_harm_pane.table_mode == 1) {
        const char* names[RESULTS_COLUMNS] = {"Phase", "Status", "Peak", "Average", "Limit 1.0"};
        for (int i = 0; i < RESULTS_COLUMNS; ++i) list_insert_column(list, i, names[i], w / 5);
        return;
    }
    struct Head {
        const char* name;
        const char* unit;
    };
    const Head head[] = {{"Frequency", "Hz"}, {"Vrms", "V"}, {"Arms", "A"}, {"Watts", "W"}, {"Power Factor", ""}};
    char text[64];
    list_insert_column(list, 0, "Phase", w / 15);
    list_insert_column(list, 1, "Time", w / 11);
    // Continues after Phase and Time; the running index places the values at 2 to 6 and the
    // harmonics from 7. harm_pane_data_row writes its fields in this same order.
    int index = 2;
    for (const Head& h : head) {
        std::snprintf(text, sizeof text, "%s (%s)", h.name, h.unit);
        list_insert_column(list, index++, text, w / 15);
    }
    for (int n = 1; n <= HARM_ORDERS; ++n) {
        std::snprintf(text, sizeof text, "H %d", n);
        list_insert_column(list, index++, text, w / 15);
    }
    // Stops the build if the number of harmonics changes without DATA_COLUMNS: 2 + 5 + 40 = 47.
    static_assert(2 + 5 + HARM_ORDERS == DATA_COLUMNS);
}

// Makes one tab-separated row, a field per column of the results table. The order counts from 1,
// so 0 would read before the array.
void harm_pane_results_row(int order, char* out, std::size_t size) {
    static_assert(HARM_PANE_RESULTS_ROW_SIZE >= HARM_VERDICT_TEXT_SIZE + 128);
    const HarmOrderResult& r = g_harm_pane.results[order - 1];
    char status[HARM_VERDICT_TEXT_SIZE];
    harm_verdict_text(static_cast<int>(r.status), nullptr, nullptr, status, 0, true);
    // Status 0 shows the word "Minimum" in the limit column instead of a number.
    if (static_cast<int>(r.status) == 0)
        std::snprintf(out, size, "%d\t%s\t%.4lf\t%.4lf\t%s", order, status, r.peak, r.average, "Minimum");
    else
        std::snprintf(out, size, "%d\t%s\t%.4lf\t%.4lf\t%.4lf", order, status, r.peak, r.average, r.limit);
}

void harm_pane_fill_results_list() {
    HWND list = harm_control(HP_LIST);
    harm_pane_list_clear(list);
    // Starts at 2, so the fundamental gets no row.
    for (int order = 2; order <= HARM_ORDERS; ++order) append_results_row(order);
    harm_pane_list_shown(list, false);
}

void harm_pane_data_row(const HarmonicSample& sample, int row, char* out, std::size_t size) {
    DateTime t{};
    const std::uint64_t ms = sample.time_ms;
    ms_to_datetime(&t, &ms, false);
    int used = std::snprintf(out, size, "%d\t%02d:%02d:%02d.%03d", row, t.hour, t.minute, t.second, t.millisecond);
    // snprintf returns the length it wanted, not what it wrote, so used can pass size. With size
    // 64 and used 60, a field of 8 characters gives 68; the loop then ends, with the text cut to
    // 63 characters and its terminator. Without the test, the remaining size would wrap to a huge
    // unsigned number.
    for (int v = 0; v <= HV_POWER_FACTOR && used > 0 && static_cast<std::size_t>(used) < size; ++v)
        used += std::snprintf(out + used, size - static_cast<std::size_t>(used), "\t%.4lf", sample.values[v]);
    for (int n = 1; n <= HARM_ORDERS && used > 0 && static_cast<std::size_t>(used) < size; ++n)
        used += std::snprintf(out + used, size - static_cast<std::size_t>(used), "\t%.4lf",
                              sample.values[harm_order_value(n)]);
}

// The list is emptied before the file is opened, so a missing file leaves no stale rows behind.
void harm_pane_fill_data_list() {
    HWND list = harm_control(HP_LIST);
    harm_pane_list_clear(list);
    std::FILE* file = std::fopen(g_harm_results_path, "rb");
    if (!file) return;
    // The file's records as they are now, held packed: the rows are made from them when shown.
    HarmRecordStore records;
    unsigned char bytes[HARMONIC_SAMPLE_SIZE];
    // An incomplete record at the end of the file fails the size test and is dropped.
    while (std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes) {
        HarmonicSample sample;
        harmonic_sample_from_bytes(bytes, sample);
        records.push_back(sample);
    }
    std::fclose(file);
    // The store is moved, so the records are not held twice; records must not be used after this.
    harm_pane_rows().append_records(std::move(records));
    harm_pane_list_shown(list, false);
}

// Tool and text are static so that they outlive the call; a later call overwrites them with
// another record's comment.
void harm_pane_comment_tooltip(int index) {
    static TOOLINFOA tool{};
    static char text[CommentTable::TEXT_SIZE];
    HWND tooltip = ui_main_tooltip();
    HWND marker = harm_control(HR_COMMENT_MARKER);
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS | TTF_TRANSPARENT;
    tool.hwnd = g_main_window;
    tool.uId = reinterpret_cast<UINT_PTR>(marker);
    // The tool is identified by its window and id, so the old entry is removed first and the
    // marker does not collect duplicates. On the first call there is nothing to remove.
    SendMessageA(tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    if (!g_harmonics_comments.lookup(index, text)) text[0] = '\0';
    tool.lpszText = text;
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageA(tooltip, TTM_ACTIVATE, TRUE, 0);
}

void harm_pane_show_elapsed(const DateTime& elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", elapsed.hour, elapsed.minute, elapsed.second,
                  elapsed.millisecond);
    set_text(HP_ELAPSED, text);
}

void pane_menu_bar_items(bool enabled, std::initializer_list<int> positions) {
    HMENU menu = GetMenu(g_main_window);
    if (!menu) return;
    for (const int position : positions)
        EnableMenuItem(menu, static_cast<UINT>(position), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_DISABLED));
    // Changing an item's state does not repaint the menu bar, so it has to be redrawn explicitly.
    DrawMenuBar(g_main_window);
}

int harm_pane_record_position() { return record_scroll_position(); }

// The null buffer asks whether a comment exists for the record at the scroll position, without
// fetching its text.
bool harm_pane_comment_shown() { return g_harmonics_comments.lookup(record_scroll_position(), nullptr); }
