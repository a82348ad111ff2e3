// Take-in of a flicker run's readings and time bins on the window thread: sums, Pst period
// changes, the results file, read-back into the Pst lists, data-list rows and the end request.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "panes/flicker_pane.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

unsigned char g_slots[FLICKER_PHASES][FLICKER_CACHE_RECORD_SIZE];
FlickerTimeBins g_window_bins;

// Readings read back but not yet listed, oldest first, with their phase. The rows command is
// posted for two and three phases, so a busy window can read back the next set before it lists
// this one: each read-back queues copies of its own readings, which the next rows command lists
// once, instead of every pending command listing whatever g_flicker_latest holds by then.
struct PendingRow {
    int phase;
    int period;
    FlickerResultRecord reading;
};
std::vector<PendingRow> g_rows_pending;

int phases() { return flicker_phase_count(g_test_kind); }

bool run_going() { return g_flicker_measure.thread && !g_flicker_end_requested && g_flicker_measure.running; }

void trace(const char* text) { OutputDebugStringA(text); }

void add_pst_item(HWND combo, int number) {
    char item[16];
    std::snprintf(item, sizeof item, "PST%d", number);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

void rebuild_selectors() {
    const int empty = flicker_fill_pst_selectors();
    if (empty >= 0) add_pst_item(ui_find_control(ID_PST_RIGHT), empty + 1);
    int& l = g_flicker_pst_selection[0];
    int& r = g_flicker_pst_selection[1];
    if (r == g_flicker_measure.pst_index - 1) {
        if (l == r - 1) ++l;
        ++r;
    }
    flicker_select_pst_items();
}

// False when the change ended the test's last period: the reading that reported it was taken in
// the analyser's next period, which is no part of the test, so it is filed nowhere.
bool period_change(HWND window, const FlickerResultRecord* const* readings) {
    g_flicker_pst_change = false;
    for (int p = 0; p < phases(); ++p) {
        g_flicker_series[p].second.push_back(readings[p]->plt);
        // The reading that reports a change carries the ended period's own Pst.
        g_flicker_phase_data[p].period_psts.push_back(readings[p]->pst);
        ++g_flicker_phase_data[p].current_period;
    }
    if (g_flicker_shown_pst == g_flicker_phase_data[0].current_period - 1) ++g_flicker_shown_pst;
    FlickerMeasureControl& c = g_flicker_measure;
    if (c.pst_index + 1 < g_flicker_settings.PLT) {
        c.new_period = true;
        ++c.period_changes;
        ++c.pst_index;
        rebuild_selectors();
        return true;
    }
    if (c.pst_index + 1 == g_flicker_settings.PLT && c.thread && !g_flicker_end_requested) {
        if (phases() == 1) {
            comms_log_write("~~~FORCED TEST ENDED~~~\n");
            trace("~~~FORCED TEST ENDED~~~\n");
            c.running = false;
        }
        g_flicker_end_requested = true;
        SendMessageA(window, WM_COMMAND, CMD_RUN_ENDED, 0);
    }
    return false;
}

void scroll_to_new_row(HWND list) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(list, SB_VERT, &info);
    if (info.nPos >= info.nMax - static_cast<int>(1.2 * info.nPage)) {
        const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(count - 1), FALSE);
    }
}

} // namespace

void flicker_take_readings(HWND window, int command, LPARAM lparam) {
    const int n = phases();
    const FlickerResultRecord* readings[FLICKER_PHASES] = {};
    if (command == CMD_SAMPLE_1PH) {
        readings[0] = reinterpret_cast<const FlickerResultRecord*>(lparam);
        if (!readings[0]) return;
    } else {
        auto* const* array = reinterpret_cast<FlickerResultRecord* const*>(lparam);
        bool complete = array != nullptr && g_flicker_measure.running;
        for (int p = 0; complete && p < n; ++p) complete = array[p] != nullptr;
        if (!complete) {
            trace("Flicker readings dropped\n");
            return;
        }
        for (int p = 0; p < n; ++p) readings[p] = array[p];
    }
    for (int p = 0; p < n; ++p) {
        flicker_cache_record_to_bytes(*readings[p], 0, g_slots[p]);
        FlickerPhaseData& d = g_flicker_phase_data[p];
        d.frequency_sum += readings[p]->frequency;
        d.vrms_sum += readings[p]->vrms;
        ++d.sample_count;
    }
    if (!run_going()) return;
    if (g_flicker_pst_change && !period_change(window, readings)) return;
    FlickerMeasureControl& c = g_flicker_measure;
    for (int p = 0; p < n; ++p) c.last_pst[p] = readings[p]->pst;
    int period = c.pst_index;
    if (period >= g_flicker_phase_data[0].period_count) period = g_flicker_phase_data[0].period_count - 1;
    for (int p = 0; p < n; ++p) flicker_cache_record_to_bytes(*readings[p], period, g_slots[p]);
    if (n == 3)
        flicker_cache_append3(g_slots[0], g_slots[1], g_slots[2]);
    else
        flicker_cache_append(g_slots[0]);
    SendMessageA(window, WM_COMMAND, CMD_REFRESH, 0);
}

void flicker_take_bins(HWND, int command, LPARAM lparam) {
    const int n = phases();
    const FlickerTimeBins* blocks[FLICKER_PHASES] = {};
    if (command == CMD_FLICKER_BINS_1PH) {
        if (!lparam) return;
        g_window_bins = *reinterpret_cast<const FlickerTimeBins*>(lparam);
        blocks[0] = &g_window_bins;
    }
    if (!run_going()) return;
    if (command != CMD_FLICKER_BINS_1PH) {
        auto* const* array = reinterpret_cast<FlickerTimeBins* const*>(lparam);
        bool complete = array != nullptr;
        for (int p = 0; complete && p < n; ++p) complete = array[p] != nullptr;
        if (!complete) {
            trace("Flicker time bins dropped\n");
            return;
        }
        for (int p = 0; p < n; ++p) blocks[p] = array[p];
    }
    for (int p = 0; p < n; ++p) {
        FlickerBinsStore& store = g_flicker_bins[p];
        if (store.current.values[0] > blocks[p]->values[0]) {
            store.archive.push_back(store.current);
            ++store.archived_count;
        }
        store.current = *blocks[p];
    }
}

void flicker_refresh(HWND window) {
    const int n = phases();
    unsigned char record[FLICKER_CACHE_RECORD_SIZE];
    bool any = false;
    try {
        for (int p = 0; p < n; ++p) {
            if (flicker_cache_read(g_flicker_measure.newest_entry, record, p) != 1) continue;
            FlickerResultRecord r;
            std::int32_t period = 0;
            flicker_cache_record_from_bytes(record, r, period);
            g_flicker_latest[p] = r;
            FlickerPhaseData& d = g_flicker_phase_data[p];
            if (period >= d.period_count) period = d.period_count - 1;
            if (period < 0 || period >= static_cast<int>(d.pst_list.size())) continue;
            PstEntry& entry = d.pst_list[static_cast<std::size_t>(period)];
            entry.samples.push_back(r);
            ++entry.sample_count;
            g_rows_pending.push_back({p, period, r});
            any = true;
        }
    } catch (const std::bad_alloc& e) {
        comms_log_write(e.what());
        flicker_test_start_stop(window, true);
        MessageBoxA(window, "Out of memory, test stopped", "Out of memory", MB_OK | MB_ICONERROR);
        return;
    }
    if (any) {
        if (n == 1)
            SendMessageA(window, WM_COMMAND, CMD_FLICKER_ROWS, reinterpret_cast<LPARAM>(g_flicker_latest));
        else
            PostMessageA(window, WM_COMMAND, CMD_FLICKER_ROWS, reinterpret_cast<LPARAM>(g_flicker_latest));
    }
    flicker_graph_time_range();
    flicker_graph_value_range();
    PostMessageA(ui_test_flicker_pane(), WM_COMMAND, CMD_REFRESH, 0);
    ui_show_flicker_view(true);
}

int flicker_fill_pst_selectors() {
    HWND left = ui_find_control(ID_PST_LEFT);
    HWND right = ui_find_control(ID_PST_RIGHT);
    SendMessageA(left, CB_RESETCONTENT, 0, 0);
    SendMessageA(right, CB_RESETCONTENT, 0, 0);
    const FlickerPhaseData& d = g_flicker_phase_data[0];
    const int count = std::min(g_flicker_settings.PLT, static_cast<int>(d.pst_list.size()));
    for (int i = 0; i < count; ++i) {
        if (d.pst_list[static_cast<std::size_t>(i)].sample_count == 0) return i;
        add_pst_item(left, i + 1);
        add_pst_item(right, i + 1);
    }
    return -1;
}

void flicker_select_pst_items() {
    SendMessageA(ui_find_control(ID_PST_LEFT), CB_SETCURSEL, static_cast<WPARAM>(g_flicker_pst_selection[0]), 0);
    SendMessageA(ui_find_control(ID_PST_RIGHT), CB_SETCURSEL, static_cast<WPARAM>(g_flicker_pst_selection[1]), 0);
}

std::string flicker_data_row(int row, int phase, const FlickerResultRecord& r, bool first, std::int64_t shown_ms,
                             bool whole_hours) {
    unsigned h = 0, m = 0, s = 0, ms = 0;
    if (first) {
        DateTime t{};
        const auto stamp = static_cast<std::uint64_t>(shown_ms);
        ms_to_datetime(&t, &stamp, true);
        h = t.hour;
        m = t.minute;
        s = t.second;
        ms = t.millisecond;
    } else {
        const std::uint64_t d = shown_ms > 0 ? static_cast<std::uint64_t>(shown_ms) : 0;
        h = static_cast<unsigned>(whole_hours ? d / 3600000 : d / 3600000 % 24);
        m = static_cast<unsigned>(d / 60000 % 60);
        s = static_cast<unsigned>(d / 1000 % 60);
        ms = static_cast<unsigned>(d % 1000);
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  first ? "%d\t%d\t%02u:%02u:%02u.%03u\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf"
                        : "%d\t%d\t+%02u:%02u:%02u.%03u\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf",
                  row, phase + 1, h, m, s, ms, r.frequency, r.vrms, r.pinst, r.pinst_max, r.pst0, r.pst, r.plt, r.d,
                  r.dmax, r.dc, r.tmax);
    return text;
}

void flicker_append_row(int phase, int period, const FlickerResultRecord& r) {
    ++g_flicker_row_number;
    const bool first = g_flicker_first_time == 0;
    const std::int64_t shown = first ? r.time_ms : r.time_ms - g_flicker_first_time;
    if (first) g_flicker_first_time = r.time_ms;
    HWND list = ui_find_control(ID_FLICKER_TABLE);
    listview_append_row(list, flicker_data_row(g_flicker_row_number, phase, r, first, shown).c_str(), period, false);
    scroll_to_new_row(list);
}

void flicker_rows(HWND) {
    std::vector<PendingRow> rows;
    rows.swap(g_rows_pending);
    for (const PendingRow& row : rows) flicker_append_row(row.phase, row.period, row.reading);
}

void flicker_rows_forget() {
    g_rows_pending.clear();
}
