// The harmonics table list: columns per table, data rows from the results file or the cache
// files, and the results, source and difference tables of a finished test.
#include "testrun/harm_tables.h"
#include "app/float_convert.h"
#include "testrun/harm_table_rows.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/comment_table.h"
#include "app/dates.h"
#include "app/neighbour_services.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "graphs/result_lists.h"
#include "app/settings.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "files/file_services.h"
#include "testrun/harm_judgement.h"
#include "testrun/harm_series_verdict.h"
#include "testrun/harm_summary.h"
#include "testrun/harm_verdicts.h"
#include "testrun/repeatability.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

int g_harm_table_column_count = 0;

HWND table_list() { return ui_find_control(ID_HARM_TABLE); }

int phase_count() { return harm_phase_count(g_test_kind); }

bool class_a_up_to_16a() {
    const int c = g_harmonics_settings.Class;
    return (c == 1 || c == 7) && !kind_is_above_16a(g_test_kind);
}

int column_count(int mode) {
    switch (mode) {
    case 0: return 56;
    case 1: return class_a_up_to_16a() ? 9 : 8;
    case 2: return g_harmonics_settings.Class == 8 ? 10 : 9;
    default: return 6;
    }
}

struct DataColumn {
    const char* name;
    const char* unit;  // null: the name alone
    int divisor;       // width is W / (N / divisor)
};

void data_columns(HWND list, int w) {
    const bool high = kind_is_above_16a(g_test_kind);
    const DataColumn head[16] = {
        {" ", nullptr, 2}, {"Test No.", nullptr, 2}, {"Phase", nullptr, 2}, {"Time", nullptr, 4},
        {"Frequency", "Hz", 5}, {"Vrms", "V", 4}, {"Arms", "A", 4}, {"Watts", "W", 4},
        {"Power Factor", nullptr, 5}, {"Voltage CF", nullptr, 5}, {"Current CF", nullptr, 5},
        {"Current THD", "%", 5}, {"THC", "A", 4}, {"THC Avg", "A", 4},
        {high ? "PWHC" : "POHC", "A", 4}, {high ? "PWHC Avg" : "POHC Max", "A", 4},
    };
    constexpr int n = 56;
    char text[64];
    for (int i = 0; i < 16; ++i) {
        if (head[i].unit) std::snprintf(text, sizeof text, "%s (%s)", head[i].name, head[i].unit);
        else std::snprintf(text, sizeof text, "%s", head[i].name);
        list_insert_column(list, i, text, w / (n / head[i].divisor));
    }
    for (int order = 1; order <= HARM_ORDERS; ++order) {
        std::snprintf(text, sizeof text, "H %d (A)", order);
        list_insert_column(list, 15 + order, text, w / (n / 3));
    }
}

void result_columns(HWND list, int w, int n) {
    static const char* const names[] = {"Harmonic", "Phase", "Status", "Peak", "Average",
                                        "Limit 1.0", "Limit 0.9", "Limit 1.5", "Limit 2.0"};
    for (int i = 0; i < n; ++i) list_insert_column(list, i, names[i], w / n);
}

void difference_columns(HWND list, int w, int n) {
    static const char* const fridge[] = {"Harmonic", "Phase", "Lowest (A)", "Test Number", "Highest (A)",
                                         "Test Number", "Allowance 5% (A)", "Allowance 10% (A)",
                                         "Difference (A)", "Status"};
    static const char* const others[] = {"Harmonic", "Phase", "Lowest (A)", "Test Number", "Highest (A)",
                                         "Test Number", "Allowance (A)", "Difference (A)", "Status"};
    const char* const* names = n == 10 ? fridge : others;
    for (int i = 0; i < n; ++i) {
        int width = w / n;
        if (i == 0 || i == 1 || i == 3 || i == 5) width -= 5;
        if (i == 6 || i == 7) width += 15;
        list_insert_column(list, i, names[i], width);
    }
}

void append(const std::string& row) {
    harm_table_rows().append_text(row);
    harm_table_rows_shown(true);
}

// Emptying the list starts it again at its first row: the row that was at the top goes back there.
void put_top_row_back(HWND list, LRESULT top) {
    const LRESULT count = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    if (top <= 0 || count <= 0) return;
    const LRESULT per_page = std::max<LRESULT>(1, SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // Scrolled down to a row a page below, the list shows that row last and `top` first.
    SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(std::min(count - 1, top + per_page - 1)), FALSE);
}

void clear_rows() {
    harm_table_rows().clear();
    SendMessageA(table_list(), LVM_DELETEALLITEMS, 0, 0);
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4lf", v);
    return text;
}

void load_current_test() {
    harm_cache_load_test(g_harm_current_test_index);
    g_current_test = &g_harm_loaded_test;
}

// An order's status as the text export gives it: of a phase that is not judged, never a judgement.
void status_text(int status, int phase, bool source, char* out) {
    char words[HARM_VERDICT_TEXT_SIZE];
    harm_verdict_text(harm_shown_status(*g_current_test, status), nullptr, nullptr, words, -1, false);
    const std::string shown = harm_order_status_words(harm_test_judgement(*g_current_test, phase), source, words);
    std::snprintf(out, HARM_VERDICT_TEXT_SIZE, "%s", shown.c_str());
}

void show_read_error() {
    char text[160];
    std::snprintf(text, sizeof text, "While reading the data, the following error occured:\nError No.:%s",
                  std::strerror(errno));
    MessageBoxA(nullptr, text, "Caldrix", MB_OK | MB_ICONERROR);
}

} // namespace

void harm_table_columns(HWND list) {
    while (SendMessageA(list, LVM_DELETECOLUMN, 0, 0)) {
    }
    RECT client{};
    GetClientRect(list, &client);
    const int w = (client.right - client.left) - GetSystemMetrics(SM_CXVSCROLL);
    const int n = column_count(g_harm_table_mode);
    g_harm_table_column_count = n;
    switch (g_harm_table_mode) {
    case 0: data_columns(list, w); break;
    case 2: difference_columns(list, w, n); break;
    default: result_columns(list, w, n); break;
    }
}

namespace {

struct RowFigures {
    bool high;
    double thc;
    double summary;
};

RowFigures fold_row(const HarmonicSample& r, int p, double iref, HarmRowRunning& run) {
    if (r.test_number != run.test_number) run = HarmRowRunning{r.test_number};
    const bool high = kind_is_above_16a(g_test_kind);
    const double thc = harm_thc_of_record(r, iref);
    const double summary = high ? harm_pwhc_of_record(r, iref) : harm_pohc_of_record(r);
    ++run.count[p];
    run.thc_sum[p] += thc;
    run.summary_sum[p] += summary;
    if (run.count[p] == 1 || summary > run.summary_max[p]) run.summary_max[p] = summary;
    return {high, thc, summary};
}

} // namespace

void harm_data_row_fold(const HarmonicSample& r, int phase, double iref, HarmRowRunning& run) {
    fold_row(r, phase, iref, run);
}

std::string harm_data_row(int row_number, const HarmonicSample& r, int phase, double iref, HarmRowRunning& run) {
    const auto [high, thc, summary] = fold_row(r, phase, iref, run);
    DateTime t{};
    const std::uint64_t stamp = r.time_ms;
    ms_to_datetime(&t, &stamp, true);
    const int p = phase;
    const double summary_running = high ? run.summary_sum[p] / run.count[p] : run.summary_max[p];

    char head[256];
    std::snprintf(head, sizeof head, "%d\t%d\t%d\t%02d:%02d:%02d.%03d\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf",
                  row_number, r.test_number, phase + 1, t.hour, t.minute, t.second, t.millisecond,
                  r.values[HV_FREQUENCY], std::fabs(r.values[HV_VOLTAGE_RMS]), std::fabs(r.values[HV_CURRENT_RMS]),
                  r.values[HV_ACTIVE_POWER], r.values[HV_POWER_FACTOR], std::fabs(r.values[HV_VOLTAGE_CREST]),
                  std::fabs(r.values[HV_CURRENT_CREST]));
    std::string row = head;
    for (const double v : {harm_thd_percent(r), thc, run.thc_sum[p] / run.count[p], summary, summary_running})
        row += "\t" + number(v);
    char value[32];
    for (int order = 1; order <= HARM_ORDERS; ++order) {
        std::snprintf(value, sizeof value, "\t%.4lf", r.values[harm_order_value(order)]);
        row += value;
    }
    return row;
}

// A row of every whole record in the results file; each is read when shown.
void harm_data_rows_from_file() {
    clear_rows();
    std::FILE* file = std::fopen(g_harm_results_path, "rb");
    if (!file) return;
    const int phases = phase_count();
    long end = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
    std::fclose(file);
    if (end < 0) {
        show_read_error();
        return;
    }
    double iref[HARM_PHASES] = {};
    for (int p = 0; p < phases && p < HARM_PHASES; ++p) iref[p] = harm_reference_current(*g_current_test, p);
    harm_table_rows().append_file_rows(static_cast<std::size_t>(end) / HARMONIC_SAMPLE_SIZE, phases, iref);
    harm_table_rows_shown(false);
}

void harm_data_rows_from_cache() {
    clear_rows();
    const int phases = phase_count();
    int row = 0;
    for (int n = 1; n <= g_harm_test_count; ++n) {
        harm_cache_load_test(n);
        g_current_test = &g_harm_loaded_test;
        double iref[HARM_PHASES] = {};
        for (int p = 0; p < phases && p < HARM_PHASES; ++p) iref[p] = harm_reference_current(g_harm_loaded_test, p);
        harm_table_rows().append_store_rows(g_harm_loaded_test.records, phases, row + 1, iref);
        row += static_cast<int>(g_harm_loaded_test.records.size());
    }
    harm_table_rows_shown(false);
}

HarmTableRows& harm_table_rows() {
    static HarmTableRows rows(g_harm_results_path);
    return rows;
}

void harm_table_rows_shown(bool only_added) {
    const WPARAM count = harm_table_rows().size();
    SendMessageA(table_list(), LVM_SETITEMCOUNT, count, LVSICF_NOSCROLL | (only_added ? LVSICF_NOINVALIDATEALL : 0));
}

LRESULT harm_table_notify(LPARAM notification) { return owner_data_rows_notify(harm_table_rows(), notification); }

void harm_results_rows() {
    clear_rows();
    load_current_test();
    const bool ninth = g_harm_table_column_count == 9;
    char status[HARM_VERDICT_TEXT_SIZE];
    char row[HARM_VERDICT_TEXT_SIZE + 256];
    for (int p = 0; p < phase_count(); ++p) {
        for (int n = 2; n <= HARM_ORDERS; ++n) {
            const double* r = g_current_test->results[p][n - 1];
            const int s = clamp_to<int>(r[HR_STATUS]);
            status_text(s, p, false, status);
            const double limit = r[HR_LIMIT];
            if (s == 0)
                std::snprintf(row, sizeof row, "%d\t%d\t%s\t%.4lf\t%.4lf\t%s\t%s\t%s%s", n, p + 1, status,
                              r[HR_MAXIMUM], r[HR_AVERAGE], "No Limit", "No Limit", "No Limit",
                              ninth ? "\tNo Limit" : "");
            else if (ninth)
                std::snprintf(row, sizeof row, "%d\t%d\t%s\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf", n, p + 1,
                              status, r[HR_MAXIMUM], r[HR_AVERAGE], limit, 0.9 * limit, 1.5 * limit, 2 * limit);
            else
                std::snprintf(row, sizeof row, "%d\t%d\t%s\t%.4lf\t%.4lf\t%.4lf\t%.4lf\t%.4lf", n, p + 1, status,
                              r[HR_MAXIMUM], r[HR_AVERAGE], limit, 0.9 * limit, 1.5 * limit);
            append(row);
        }
    }
}

void harm_source_rows() {
    clear_rows();
    load_current_test();
    char status[HARM_VERDICT_TEXT_SIZE];
    char row[HARM_VERDICT_TEXT_SIZE + 256];
    for (int p = 0; p < phase_count(); ++p) {
        for (int n = 2; n <= HARM_ORDERS; ++n) {
            const double* r = g_current_test->source_results[p][n - 1];
            const int s = clamp_to<int>(r[HR_STATUS]);
            if (s == 0) {
                status_text(s, p, true, status);
                std::snprintf(row, sizeof row, "%d\t%d\t%s\t%.4E\t%.4E\t%s", n, p + 1, status, r[HR_MAXIMUM],
                              r[HR_AVERAGE], "No Limit");
            } else {
                status_text(s, p, true, status);
                std::snprintf(row, sizeof row, "%d\t%d\t%s\t%.4E\t%.4E\t%.4E", n, p + 1, status, r[HR_MAXIMUM],
                              r[HR_AVERAGE], r[HR_LIMIT]);
            }
            append(row);
        }
    }
}

namespace {

void difference_rows_of_phase(int p) {
    const RepeatabilityRecord& rec = g_repeatability_extremes[p];
    const bool fridge = g_harmonics_settings.Class == 8;
    // A series with a test not measured on a supply throughout has no repeatability to judge.
    const bool judged = g_harm_test_count < 2 || harm_window_repeat_judged(p);
    char row[256];
    for (int n = REPEAT_FIRST_SHOWN_ORDER; n <= HARM_ORDERS; ++n) {
        if (g_harm_test_count < 1) {
            std::snprintf(row, sizeof row, fridge ? "%d\t%d\t0\t0\t0\t0\t0\t0\t0\tPASS" : "%d\t%d\t0\t0\t0\t0\t0\t0\tPASS",
                          n, p + 1);
            append(row);
            continue;
        }
        const RepeatabilityRow r = harm_repeat_row(rec, n, p);
        const double shown_lo = std::max(rec.lower[n - 1], r.lower_floor);
        const double shown_hi = std::max(rec.higher[n - 1], r.higher_floor);
        const char mark_lo = r.lower_floored ? '*' : ' ';
        const char mark_hi = r.higher_floored ? '*' : ' ';
        const char* status = r.ignored || !judged ? "N/A" : r.within ? "PASS" : "FAIL";
        if (fridge) {
            const double allow5 = harm_order_allowance_at(rec, n, p, REPEATABILITY_LIMIT_MET);
            const double allow10 = harm_order_allowance_at(rec, n, p, REPEATABILITY_LIMIT_NOT_MET);
            std::snprintf(row, sizeof row, "%d\t%d\t%0.6f%c\t%d\t%0.6f%c\t%d\t%0.6f\t%0.6f\t%0.6f\t%s", n, p + 1,
                          shown_lo, mark_lo, rec.lower_test[n - 1], shown_hi, mark_hi, rec.higher_test[n - 1], allow5,
                          allow10, static_cast<double>(r.difference), status);
        } else {
            std::snprintf(row, sizeof row, "%d\t%d\t%0.6f%c\t%d\t%0.6f%c\t%d\t%0.6f\t%0.6f\t%s", n, p + 1,
                          shown_lo, mark_lo, rec.lower_test[n - 1], shown_hi, mark_hi, rec.higher_test[n - 1],
                          static_cast<double>(r.allowance), static_cast<double>(r.difference), status);
        }
        append(row);
    }
}

} // namespace

void harm_difference_rows() {
    RepeatabilityEvaluation evaluation;
    clear_rows();
    for (int p = 0; p < phase_count(); ++p) difference_rows_of_phase(p);
}

void harm_tables_refresh(bool force) {
    CursorGuard wait;
    if (g_test_view == 1) harm_view_mode_from_combo(false);
    if (g_test_view == 2) {
        const int before = g_harm_table_mode;
        harm_view_mode_from_combo(false);
        // The Difference table is judged at the limit in force, which an export's question or an
        // opened test may have changed since it was drawn; it is small, so it is drawn afresh.
        if (force || before != g_harm_table_mode || g_harm_table_mode == HTM_DIFFERENCE) {
            HWND list = table_list();
            const LRESULT top = SendMessageA(list, LVM_GETTOPINDEX, 0, 0);
            SendMessageA(list, WM_SETREDRAW, FALSE, 0);
            if (g_harm_results_final || g_current_test->records.empty()) {
                clear_rows();
                harm_table_columns(list);
            }
            switch (g_harm_table_mode) {
            case 0:
                if (g_test_from_file) harm_data_rows_from_cache();
                else harm_data_rows_from_file();
                break;
            case 1: harm_results_rows(); break;
            case 3: harm_source_rows(); break;
            default: harm_difference_rows(); break;
            }
            SendMessageA(list, WM_SETREDRAW, TRUE, 0);
            // Another table chosen starts at its first row, as the emptied list does; the same
            // table drawn afresh stays where the engineer left it.
            if (before == g_harm_table_mode) put_top_row_back(list, top);
        }
    }
    EnableWindow(ui_find_control(ID_NOTE),
                 g_test_view == 1 && g_harm_graph_mode <= 1 && g_harm_results_final ? TRUE : FALSE);
    harm_graph_enable_controls();
}
