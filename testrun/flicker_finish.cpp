// The end of a flicker test: the thread is stopped (with a bound), the source switched off, the
// Pst values fetched or rebuilt from the stored periods, every phase and period judged and listed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/neighbour_services.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/window_utils.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "files/demo_test_file.h"
#include "testrun/flicker_demo.h"
#include "testrun/finished_test_dialogs.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/harm_run.h"
#include "testrun/run_waits.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

void enable(int id, bool on) { EnableWindow(ui_find_control(id), on ? TRUE : FALSE); }

void send(const char* command) { comms_send(command, &g_analyser_link); }

bool entry_has_readings(int phase, int period) {
    const auto& list = g_flicker_phase_data[phase].pst_list;
    return period >= 0 && period < static_cast<int>(list.size()) &&
           list[static_cast<std::size_t>(period)].sample_count > 0;
}

double series_value(const std::vector<double>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : -1.0;
}

void judge_and_list(const SCROLLINFO* scroll) {
    const int phases = flicker_phase_count(g_test_kind);
    const int n = g_flicker_settings.PLT;
    HWND list = ui_find_control(ID_FLICKER_RESULTS);
    for (int p = 0; p < phases; ++p) {
        g_flicker_phase_verdict[p] = flicker_phase_code(p);
        for (int s = 0; s < n; ++s) {
            if (g_flicker_cancelled && !entry_has_readings(p, s)) break;
            const ExportSeriesPair& series = g_flicker_series[p];
            // As the reports and the test reopened judge the row: on what it shows of its period.
            const int code = flicker_period_code(p, s);
            const std::string row =
                flicker_pst_row(s, p, code, series_value(series.first, s), series_value(series.second, s),
                                !flicker_pst_shown(series, s), !flicker_plt_shown(series, s));
            listview_append_row(list, row.c_str(), 0, false);
            if (scroll && scroll->nPos >= scroll->nMax - static_cast<int>(1.2 * scroll->nPage)) {
                const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
                SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(count - 1), FALSE);
            }
        }
    }
}

// Zmax is worked out from what the test measured over its periods, the values its reports print.
// Where none of them bounds the impedance there is no Zmax to offer: the engineer is told so, and
// the phase keeps its verdict.
void offer_zmax(HWND window) {
    if (!kind_is_above_16a(g_test_kind)) return;
    for (int p = 0; p < flicker_phase_count(g_test_kind); ++p) {
        if (g_flicker_phase_verdict[p] >= 1) continue;
        const double zmax = flicker_phase_zmax(p);
        char text[160];
        if (!flicker_zmax_supported(zmax)) {
            std::snprintf(text, sizeof text,
                          "Testing on phase %d has failed, but no measured value of this phase limits the supply "
                          "impedance, so no Zmax can be calculated for it.", p + 1);
            MessageBoxA(window, text, "Zmax", MB_OK | MB_ICONINFORMATION);
            continue;
        }
        std::snprintf(text, sizeof text,
                      "Testing on phase %d has failed, would you like to calculate Zmax for this phase?", p + 1);
        if (MessageBoxA(window, text, "Calculate Zmax?", MB_YESNO) != IDYES) continue;
        g_flicker_zmax_done[p] = true;
        g_flicker_zmax[p] = zmax;
        std::snprintf(text, sizeof text, "Zmax has been calculated as: %0.3f Ohms", zmax);
        MessageBoxA(window, text, "Zmax", MB_OK);
    }
}

// The analyser's reply words each Pst with five digits; the reading that reported the period's end
// gave it whole, beside the Plt read with it. Each period the reply reached takes that one where
// the reply is it rounded, so a one-period Plt and its Pst print alike; a reply that says otherwise
// stands.
void take_whole_psts(int phase, int given) {
    std::vector<double>& pst = g_flicker_series[phase].first;
    const std::vector<double>& whole = g_flicker_phase_data[phase].period_psts;
    const std::size_t reached = std::min({static_cast<std::size_t>(std::max(given, 0)), pst.size(), whole.size()});
    for (std::size_t i = 0; i < reached; ++i)
        if (reply_rounds(pst[i], whole[i])) pst[i] = whole[i];
}

// Stops the measurement thread within a bound; false when it is still busy with the analyser.
bool stop_thread(HWND window) {
    FlickerMeasureControl& c = g_flicker_measure;
    c.running = false;
    bool ended = wait_thread_answering(c.thread, FLICKER_THREAD_JOIN_MS);
    if (!ended) {
        g_flicker_stop_wait = true;
        ended = wait_thread_answering(c.thread, FLICKER_THREAD_JOIN_MS);
    }
    if (ended) {
        CloseHandle(c.thread);
        c.thread = nullptr;
    } else {
        comms_log_write("The flicker measurement thread did not end in time\n");
        MessageBoxA(window,
                    "The instrument did not end the flicker measurement in time. The test has been ended with "
                    "the readings taken so far.",
                    "Caldrix", MB_OK | MB_ICONERROR);
    }
    return ended;
}

} // namespace

std::string flicker_pst_row(int period, int phase, int code, double pst, double plt, bool pst_missing,
                            bool plt_missing) {
    const std::string status = flicker_period_status(code);
    pst_missing = pst_missing || flicker_pst_missing(pst);
    const std::string pst_text = pst_missing ? "N/A" : flicker_result_text(pst);
    const std::string plt_text = plt_missing ? "N/A" : flicker_result_text(plt);
    return std::to_string(period + 1) + "\t" + std::to_string(phase + 1) + "\t" + status + "\t" + pst_text + "\t" +
           plt_text;
}

int flicker_download_pst(HWND window, bool ok[FLICKER_PHASES]) {
    const int phases = flicker_phase_count(g_test_kind);
    const int n = g_flicker_settings.PLT > 0 ? g_flicker_settings.PLT : 1;
    comms_set_timeout(1000, &g_analyser_link);
    comms_open_close(LINK_OPEN, &g_analyser_link);
    send("resolu,normal\n");
    send("IEC61000?\n");
    for (auto& s : g_flicker_series) s.first.assign(static_cast<std::size_t>(n), 0.0);
    for (int p = 0; p < phases; ++p) {
        std::vector<double>& pst = g_flicker_series[p].first;
        for (;;) {
            const int k = comms_read_values(pst.data(), n, &g_analyser_link, 0);
            if (k == n) {
                take_whole_psts(p, k);
                ok[p] = true;
                break;
            }
            if (pst[0] != 0.0) {
                // The periods the reply did not reach have no Pst: none is judged as 0.
                for (int i = std::max(k, 0); i < n; ++i) pst[static_cast<std::size_t>(i)] = -1.0;
                take_whole_psts(p, k);
                std::vector<double>& plt = g_flicker_series[p].second;
                while (static_cast<int>(plt.size()) < n) plt.push_back(-1.0);
                g_flicker_cancelled = true;
                ok[p] = true;
                break;
            }
            if (MessageBoxA(window, "Error Fetching results", "Caldrix", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) {
                for (double& v : pst)
                    if (v == 0.0) v = -1.0;
                return comms_open_close(LINK_CLOSE, &g_analyser_link);
            }
            send(kDc4Command);
            comms_drain(&g_analyser_link, 100);
            Sleep(200);
            send("IEC61000?\n");
        }
    }
    return comms_open_close(LINK_CLOSE, &g_analyser_link);
}

int flicker_pst_from_periods(HWND, bool ok[FLICKER_PHASES]) {
    const int phases = flicker_phase_count(g_test_kind);
    const int n = g_flicker_settings.PLT;
    send("resolu,normal\n");
    send("IEC61000?\n");
    for (int p = 0; p < phases; ++p) {
        const FlickerPhaseData& d = g_flicker_phase_data[p];
        ExportSeriesPair& series = g_flicker_series[p];
        // A Pst is defined over its whole period: the period the test was stopped in, whatever it
        // ran, has none, and neither has a completed period without readings; so every period
        // keeps its index, a stop in the first period and in a later one alike. A completed
        // period's is the analyser's, given as it ended, not the running value read before.
        for (int j = 0; j < n && j <= d.current_period; ++j) {
            const bool completed = j < d.current_period;
            if (!completed && !entry_has_readings(p, j)) break;
            const bool given = completed && entry_has_readings(p, j) && j < static_cast<int>(d.period_psts.size());
            series.first.push_back(given ? d.period_psts[static_cast<std::size_t>(j)] : -1.0);
        }
        // Plt windows the test never closed.
        while (series.second.size() < series.first.size()) series.second.push_back(-1.0);
        ok[p] = true;
    }
    return 0;
}

void flicker_test_finish(HWND window, LPARAM lparam, const SCROLLINFO* scroll) {
    FlickerMeasureControl& c = g_flicker_measure;
    if (!c.thread) return;
    const bool thread_ended = stop_thread(window);
    enable(ID_FLICKER_EXPORT, false);
    enable(ID_FLICKER_INRUSH, true);
    const FlickerClock clock{c.start, c.period_start, c.elapsed, c.period_changes};
    flicker_show_times(&clock);
    if (g_flicker_tick_timer) {
        if (*g_flicker_tick_timer) DeleteTimerQueueTimer(nullptr, *g_flicker_tick_timer, nullptr);
        *g_flicker_tick_timer = nullptr;
        g_flicker_tick_timer = nullptr;
    }
    if (g_source_settings.using_source && g_source_link.connected && !g_source_settings.output_on_after_test)
        source_output_off(false);
    flicker_fill_pst_selectors();
    flicker_select_pst_items();
    g_flicker_test_running = false;
    bool ok[FLICKER_PHASES] = {false, flicker_phase_count(g_test_kind) < 2, flicker_phase_count(g_test_kind) < 3};
    // An analyser that never reported its results, or a thread still busy with it, gives no
    // download: the test ends as cancelled, judged on the readings taken.
    if (!thread_ended || c.end_unreported || c.read_result != 0) {
        if (c.end_unreported && thread_ended)
            MessageBoxA(window,
                        "The instrument never reported the end of the flicker test. The test has been ended with "
                        "the readings taken so far.",
                        "Caldrix", MB_OK | MB_ICONERROR);
        g_flicker_cancelled = true;
    }
    if (demo_without_analyser())
        flicker_demo_fill_series(ok);
    else if (g_flicker_cancelled)
        flicker_pst_from_periods(window, ok);
    else
        flicker_download_pst(window, ok);
    bool all = true;
    for (int p = 0; p < flicker_phase_count(g_test_kind); ++p) all = all && ok[p];
    flicker_forget_unsupplied_results(flicker_phase_count(g_test_kind));
    if (all) {
        judge_and_list(scroll);
        offer_zmax(window);
    }
    SetWindowTextA(ui_find_control(ID_FLICKER_START), "Clear");
    if (thread_ended) comms_open_close(LINK_CLOSE, &g_analyser_link);
    if (lparam == 0) SendMessageA(window, WM_COMMAND, ID_FLICKER_START, 1);
    enable(ID_FLICKER_VIEW_RESULTS, true);
    SendMessageA(window, WM_COMMAND, ID_FLICKER_VIEW_RESULTS, 0);
    enable(ID_FLICKER_EXPORT, flicker_export_possible());
    enable(ID_FLICKER_INRUSH, true);
    if (g_show_test_complete)
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(TEST_COMPLETE_DIALOG), window, dlg_test_complete, 0);
}
