// The end of a harmonics run: the analyser's results download with its retry budget, the test's
// own evaluation, the source results, the cache refresh; dropping a run and showing a stored test.
#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "app/comment_table.h"
#include "app/dates.h"
#include "app/float_convert.h"
#include "app/neighbour_services.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "files/demo_test_file.h"
#include "testrun/finished_test_dialogs.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_summary.h"
#include "testrun/harm_verdicts.h"
#include "testrun/repeatability.h"
#include "testrun/harm_run.h"
#include "testrun/harm_tables.h"
#include "testrun/harm_test_length.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

bool g_harm_results_final = false;
bool g_harm_device_lost = false;

namespace {

constexpr int BUDGET = 5;
constexpr DWORD DOWNLOAD_TIMEOUT_MS = 5000;
// The one TQA100 unit whose source results are scaled; see harm_download_source.
constexpr char SCALED_SOURCE_SERIAL[] = "63W-48270";
constexpr double SCALED_SOURCE_FACTOR = 0.8;

void send(const char* command) { comms_send(command, &g_analyser_link); }

int read_values(double* out, int n) {
    const int k = comms_read_values(out, n, &g_analyser_link, 0);
    return k < 0 ? 0 : k;
}

void requery(const char* command, int drain_ms) {
    send(kDc4Command);
    comms_drain(&g_analyser_link, drain_ms);
    send(command);
    Sleep(200);
}

bool retry_chosen(HWND window, const char* text, const char* title) {
    return MessageBoxA(window, text, title, MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY;
}

void log_invalid(int order, int status) {
    char line[96];
    std::snprintf(line, sizeof line, "*****     Invalid sourceresult [h:%d-%d]     *****\n", order, status);
    comms_log_write(line);
}

// The test's own evaluation of one order from its maxima, sums and limits.
void own_evaluation(int phase, int order) {
    HarmTestRecord& t = g_harm_live_test;
    harm_order_own_result(t, phase, order, t.results[phase][order - 1]);
}

void evaluate_all_orders() {
    for (int p = 0; p < harm_phase_count(g_test_kind); ++p) harm_phase_own_results(g_harm_live_test, p);
}

void harm_download_results(HWND window, double* thd) {
    static const char command[] = "IEC61000?; *wai;\n";
    comms_set_timeout(DOWNLOAD_TIMEOUT_MS, &g_analyser_link);
    send(kDc4Command);
    comms_drain(&g_analyser_link, 100);
    send(command);
    int budget = BUDGET;
    const int phases = harm_phase_count(g_test_kind);
    for (int p = 0; p < phases; ++p) {
        for (int n = 1; n <= HARM_ORDERS; ++n) {
            double reply[4] = {};
            const int k = read_values(reply, 4);
            own_evaluation(p, n);
            if (k == 4) {
                const int status = static_cast<int>(reply[0]);
                if (!harm_status_invalid(status)) continue;
                log_invalid(n, status);
                if (--budget >= 0) continue;
                if (!retry_chosen(window, "Caldrix is unable to download valid harmonic results from the instrument",
                                  "Error: Harmonic Results")) {
                    g_harm_live_test.interrupted = true;
                    return;
                }
                budget = BUDGET;
                requery(command, 200);
                n = 0;
                continue;
            }
            if (k == 0) {
                comms_log_write("*****     No results given by instrument     *****\n");
                if (--budget < 0) {
                    budget = BUDGET;
                    requery(command, 100);
                    n = 0;
                    continue;
                }
            }
            comms_log_write("*****     Incomplete results return     *****\n");
            if (--budget < 0) {
                if (!retry_chosen(window, "Error Fetching results", "Caldrix")) {
                    g_harm_live_test.interrupted = true;
                    return;
                }
                budget = BUDGET;
            }
            requery(command, 500);
            n = 0;
        }
        double value = 0.0;
        if (read_values(&value, 1) != 1) comms_log_write("*****     Unable to acquire THDS     *****\n");
        else thd[p] = value;
    }
}

bool source_results_scaled() {
    if (g_source_link.model != MODEL_TQA100 || g_source_link.id_reply[0] == '\0') return false;
    char serial[kIdReplySize] = {};
    conn_info(serial, CONN_INFO_SERIAL, &g_source_link);
    return strcasecmp(serial, SCALED_SOURCE_SERIAL) == 0;
}

int source_phases() {
    if (kind_is_three_phase(g_test_kind)) return 3;
    return kind_is_two_phase(g_test_kind) ? 2 : 1;
}

void evaluate_source() {
    HarmTestRecord& t = *g_current_test;
    const bool high = kind_is_above_16a(g_test_kind);
    const bool scaled = source_results_scaled();
    if (scaled) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Source results of phases 1 and 2 scaled by %.1f for the TQA100 with serial %s\n",
                      SCALED_SOURCE_FACTOR, SCALED_SOURCE_SERIAL);
        comms_log_write(line);
    }
    for (int p = 0; p < source_phases(); ++p) {
        const double voltage = harm_average(t, p, HV_VOLTAGE_RMS);
        for (int n = 1; n <= HARM_ORDERS; ++n) {
            double* r = t.source_results[p][n - 1];
            r[HR_LIMIT] = high ? harm_source_limit_3_12(n, voltage) : harm_source_limit_3_2(n, voltage);
            if (scaled && p < 2) {
                r[HR_MAXIMUM] *= SCALED_SOURCE_FACTOR;
                r[HR_AVERAGE] *= SCALED_SOURCE_FACTOR;
            }
            r[HR_STATUS] = r[HR_LIMIT] > 0 ? (r[HR_MAXIMUM] > r[HR_LIMIT] ? 3 : 1) : 0;
        }
    }
}

void harm_download_source(HWND window) {
    if (g_harmonics_settings.VerifySource < 2) return;
    static const char requery_command[] = "IEC61000,VOLTAG?; *wai;\n";
    comms_drain(&g_analyser_link, 100);
    send(kDc4Command);
    send("IEC61000,VOLTAG?\n");
    int budget = BUDGET;
    HarmTestRecord& t = g_harm_live_test;
    const int phases = harm_phase_count(g_test_kind);
    bool cancelled = false;
    for (int p = 0; p < phases && !cancelled; ++p) {
        for (int n = 1; n <= HARM_ORDERS; ++n) {
            double* r = t.source_results[p][n - 1];
            const int k = read_values(r, 4);
            if (k == 4) {
                const int status = clamp_to<int>(r[HR_STATUS]);
                if (!harm_status_invalid(status)) continue;
                log_invalid(n, status);
                if (--budget >= 0) {
                    requery(requery_command, 500);
                } else if (retry_chosen(window,
                                        "Caldrix is unable to download valid source results from the instrument",
                                        "Error: Source Results")) {
                    budget = BUDGET;
                    requery(requery_command, 200);
                } else {
                    g_harm_live_test.interrupted = true;
                    cancelled = true;
                    break;
                }
                n = 0;
                continue;
            }
            if (k == 0) {
                comms_log_write("*****     No source results given by instrument     *****\n");
                if (--budget < 0) {
                    budget = BUDGET;
                    requery(requery_command, 100);
                    n = 0;
                    continue;
                }
            }
            comms_log_write("*****     Incomplete source results return     *****\n");
            if (--budget < 0) {
                if (!retry_chosen(window, "Error fetching source results", "Caldrix")) {
                    g_harm_live_test.interrupted = true;
                    cancelled = true;
                    break;
                }
                budget = BUDGET;
            }
            requery(requery_command, 500);
            n = 0;
        }
        if (cancelled) break;
        double value = 0.0;
        if (read_values(&value, 1) != 1) comms_log_write("*****     Unable to acquire THDG     *****\n");
        else t.voltage_thd[p] = value;
    }
    evaluate_source();
}

int harm_cache_refresh_current() {
    if (g_current_test->start_time == 0) return 0;
    if (harm_cache_save_and_load_live(g_harm_current_test_index)) {
        g_current_test = &g_harm_loaded_test;
        return 1;
    }
    harm_cache_save_test();
    // The saved copy is read back as the shown test, so force a fresh read of this number.
    g_harm_loaded_test.records.clear();
    const int loaded = harm_cache_load_test(g_harm_current_test_index);
    g_current_test = &g_harm_loaded_test;
    return loaded;
}

void after_evaluation() {
    g_harm_results_final = true;
    harm_cache_refresh_current();
    harm_phase_verdicts_update();
    harm_repeatability_update();
    if (g_repeatability_extremes[0].changed || g_repeatability_extremes[1].changed ||
        g_repeatability_extremes[2].changed) {
        for (RepeatabilityRecord& r : g_repeatability_extremes) r.changed = 0;
        harm_difference_rows();
    }
}

int harm_fetch_all_results(HWND window) {
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_set_timeout(500, &g_analyser_link);
    send("*esr?\n");
    char reply[128];
    comms_read_line(reply, sizeof reply, &g_analyser_link);
    if (kind_is_above_16a(g_test_kind)) {
        harm_download_results(window, g_current_test->current_thd);
        evaluate_all_orders();
    } else {
        harm_download_results(window, g_current_test->current_thd);
    }
    harm_take_whole_thds(*g_current_test);
    harm_download_source(window);
    comms_set_timeout(1000, &g_analyser_link);
    after_evaluation();
    send(kDc4Command);
    return comms_open_close(LINK_CLOSE, &g_analyser_link);
}

// Without an analyser's results the test is judged on its own records.
void judge_own_records() {
    evaluate_all_orders();
    evaluate_source();
    after_evaluation();
}

// An analyser that stopped answering has no results to give; the test reads as interrupted.
void finish_without_analyser(HWND window) {
    g_harm_live_test.interrupted = true;
    judge_own_records();
    MessageBoxA(window,
                "The instrument stopped answering during the test. The test was ended and every record taken "
                "before the fault is kept; no results could be downloaded from the instrument.",
                "Instrument not responding", MB_OK | MB_ICONWARNING);
}

// A test no run is measuring shows its one length, not where the run's timer stopped.
void show_test_length(const HarmTestRecord& test) {
    const std::uint64_t length = harm_test_length_ms(test);
    DateTime elapsed{};
    ms_to_datetime(&elapsed, &length, false);
    test_show_elapsed_time(elapsed);
}

} // namespace

int harm_test_finish(HWND window, std::FILE** results_file) {
    static bool finishing = false;  // the bounded join lets messages in, a second end among them
    if (finishing || !harm_measure_thread_join()) return 0;
    finishing = true;
    if (*results_file) {
        std::fclose(*results_file);
        *results_file = nullptr;
    }
    if (!harm_part_finished()) {
        finishing = false;
        return 1;
    }
    if (g_source_settings.using_source && g_source_link.connected && !g_source_settings.output_on_after_test)
        source_output_off(false);
    if (g_harm_device_lost) finish_without_analyser(window);
    else if (demo_without_analyser()) judge_own_records();  // a replayed test has nothing to download
    else harm_fetch_all_results(window);
    g_harm_device_lost = false;
    show_test_length(*g_current_test);
    HWND list = ui_find_control(ID_HARM_TABLE);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    if (g_test_view != 0) {
        ui_show_test_harmonics_view(true);
        g_harm_table_mode = 1;
        g_harm_graph_mode = 3;
        harm_view_mode_from_combo(true);
    }
    harm_tables_refresh(true);
    ui_show_test_harmonics_view(true);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    for (const int id : {ID_HARM_RECORD_SCROLL, ID_HARM_EXPORT, ID_REPLAY, ID_TEST_PREVIOUS, ID_TEST_NEXT})
        EnableWindow(ui_find_control(id), TRUE);
    if (g_show_test_complete)
        DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(TEST_COMPLETE_DIALOG), window, dlg_test_complete, 0);
    finishing = false;
    return 1;
}

void harm_discard_run() {
    if (g_harm_start_retries != 0) {
        if (!(g_multi_part_settings.multi_part != 0) || g_harm_part == 1) --g_harm_test_count;
        if ((g_multi_part_settings.multi_part != 0)) --g_harm_part;
        harm_show_test(g_harm_test_count);
        if (g_harm_test_count == 0) test_show_elapsed_time(DateTime{});
    }
    g_harm_run_state = HARM_IDLE;
    g_harm_current_test_index = g_harm_test_count;
    harm_live_test_reset();
    if (g_harm_start_retries != 0) {
        harm_view_mode_from_combo(true);
        harm_tables_refresh(true);
        ui_show_test_harmonics_view(true);
        SetWindowTextA(ui_find_control(ID_HARM_START), "Start");
    }
}

// A stored test is shown as its run ended: at its last record, with the time it measured.
void harm_show_test(int n) {
    harm_cache_load_test(n);
    char text[48];
    std::snprintf(text, sizeof text, "[%d] %d/%d", n, g_harm_test_count, g_harmonics_settings.Repeatability);
    SetWindowTextA(ui_find_control(ID_TEST_COUNT), text);
    g_current_test = &g_harm_loaded_test;
    HWND bar = ui_find_control(ID_HARM_RECORD_SCROLL);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS;
    info.nMax = g_current_test->record_count - 1;
    info.nPos = std::max(info.nMax, 0);
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    show_test_length(*g_current_test);
    harm_graph_set_x_range();
    harm_graph_scale_y();
    ui_show_test_harmonics_view(true);
    if (g_test_view == 2 && (g_harm_table_mode == 1 || g_harm_table_mode == 3)) harm_tables_refresh(true);
    SendMessageA(ui_test_harmonics_pane(), WM_COMMAND, CMD_REFRESH, 0);
}
