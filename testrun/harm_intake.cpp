// Intake of measurement windows during a harmonics run: equipment detection and class checks,
// the results file, and the running maxima, sums, excursions, limits and data rows.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/comment_table.h"
#include "app/neighbour_services.h"
#include "graphs/harm_graph_state.h"
#include "graphs/harm_graph_window.h"
#include "graphs/harm_partials.h"
#include "app/settings.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "testrun/harm_judgement.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_summary.h"
#include "testrun/harm_measure.h"
#include "testrun/harm_run.h"
#include "testrun/harm_tables.h"
#include "testrun/harm_table_rows.h"
#include "testrun/supply_rule.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

// Takes each posted measurement window through two stages. The first, take_in, checks supply,
// equipment and class, appends the records to a binary results file and posts a refresh carrying
// their index. The second, harm_refresh_newest, reads the same records back from the file and
// folds them into g_harm_live_test, then updates the rows, limits, scroll bars and graphs. A
// refused window either restarts the run or drops it, with g_harm_start_retries counting the
// attempts between calls. Within the refresh, counts and sums must come before excursions and
// limits, which are worked out from them.
std::FILE* g_harm_results_file = nullptr;
// Position, counted in records rather than bytes, of the first phase of the window appended last.
int g_harm_results_index = 0;
// Copied at each refresh so that the supply question, which is handled later, can still quote a
// reading.
HarmonicSample g_harm_latest_records[HARM_PHASES];
// Incremented before use, so the first row of a series is numbered 1.
int g_harm_row_number = 0;

namespace {

// Also written straight into g_harm_start_retries before a stop is sent, to mark a refusal that
// must not be treated as an automatic retry.
constexpr int RESTART_LIMIT = 5;
const char* const k_phase_names[] = {"Phase 1", "Phase 2", "Phase 3"};

// State of the running columns after the newest row; the next row is folded onto it.
HarmRowRunning g_live_rows;

bool source_in_use() { return g_source_settings.using_source != 0; }

// The reference power of a record or of a phase's maxima.
double reference_power(double measured) {
    const HarmonicsSettings& s = g_harmonics_settings;
    // The specified power counts only within 10 % of the measured one: at 100 W measured, 95 W
    // specified gives 95, while 120 W is passed over.
    if (s.Mode == 2 && s.Watts >= 0.9 * measured && s.Watts <= 1.1 * measured) return s.Watts;
    // Here the measured power plays no part: 200 W specified gives 156 W.
    if (s.Class == 8) return s.Watts * 0.78;
    return measured;
}

double reference_pf(const HarmTestRecord& test, int phase) {
    const double pf = harm_average(test, phase, HV_POWER_FACTOR);
    const HarmonicsSettings& s = g_harmonics_settings;
    if (s.Mode == 2 && s.PowerFactor >= 0.9 * pf && s.PowerFactor <= 1.1 * pf) return s.PowerFactor;
    return pf;
}

// For these kinds the 5 W lower bound is left out in classes 3 and 6.
bool kind_2014(int kind) { return kind == 1 || kind == 6 || kind == 8; }

// The class requirement a record's power fails, or null when it meets it.
const char* class_requirement_failed(double power) {
    // The bounds differ at the edge: exactly 25 W fails class 5 but meets class 6. The texts are
    // literals, so the caller can keep the pointer.
    switch (g_harmonics_settings.Class) {
    case 5:
        return power <= 25 ? "C-Dimmer is for incandescent lighting equipment with built-in dimmers >25W" : nullptr;
    case 6:
        if (kind_2014(g_test_kind)) return power > 25 ? "C-Waveform is for discharge lighting equipment <=25W" : nullptr;
        return power > 25 || power < 5 ? "C-Waveform is for discharge lighting equipment >=5W and <=25W" : nullptr;
    case 9:
        return power > 25 || power < 5 ? "C-THD is for discharge lighting equipment >=5W and <=25W" : nullptr;
    case 3:
        return !kind_2014(g_test_kind) && power < 5 ? "Class C is for lighting equipment >=5W" : nullptr;
    default:
        return nullptr;
    }
}

void stop_running() { g_harm_measure.running = false; }

// The engineer chose not to run on: the source's output goes off and the run is dropped.
void drop_refused_run() {
    if (source_in_use()) source_output_off(false);
    // A later start by the engineer gets the full number of automatic retries again.
    g_harm_start_retries = 0;
    harm_discard_run();
}

// The first phase of a window whose voltage is below the supply rule's, or -1.
int unsupplied_phase(const HarmonicSample* records, int phases) {
    for (int p = 0; p < phases; ++p)
        if (!supply_volts_measured(records[p].values[HV_VOLTAGE_RMS])) return p;
    return -1;
}

std::string volts_below_supply(const HarmonicSample& record, int phase, int phases) {
    char text[160];
    // The phase is named only when there are several. With a 23.0 V threshold a single-phase
    // reading gives "Vrms reads 3.200 V, below 23.0 V, ...".
    std::snprintf(text, sizeof text, "Vrms reads %.3f V%s%s, below %.1f V, a tenth of the nominal voltage",
                  std::fabs(record.values[HV_VOLTAGE_RMS]), phases > 1 ? " on " : "", phases > 1 ? k_phase_names[phase] : "",
                  supply_threshold_volts());
    return text;
}

// A test is judged only on a supply it had throughout. With none at its first window the run is
// stopped before the test's time is spent, and the engineer chooses: no test, or one run on that
// will not be judged.
bool supply_present(HWND window, const HarmWindowPost& post) {
    // The record count rises only in harm_refresh_newest, so windows that arrive before the first
    // refresh are checked too. Once the engineer has chosen to go on, the flag lets the restarted
    // run through.
    if (g_harm_live_test.record_count != 0 || g_harm_supply_told) return true;
    const int missing = unsupplied_phase(post.records, post.phases);
    if (missing < 0) return true;
    // The message box runs its own message loop, in which further windows can reach take_in, so
    // the run is stopped before the question appears.
    stop_running();
    g_harm_start_retries = RESTART_LIMIT;
    // SendMessageA returns only when the stop has been handled. The restart below is posted
    // instead, so it waits until this window has been dealt with.
    SendMessageA(window, WM_COMMAND, ID_HARM_START, 1);
    const std::string text = "No supply is measured: " + volts_below_supply(post.records[missing], missing, post.phases) +
                             ".\nPlease check that the AC source's output is on before testing begins.\nIf you would "
                             "like to continue anyway the test will not be judged.\nContinue ?";
    // No is the choice Enter takes: a test that will not be judged is run only when asked for.
    if (MessageBoxA(window, text.c_str(), "No Supply Measured", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES) {
        // Set before the restart is posted, or its first window would raise the same question. It
        // also silences tell_of_lost_supply.
        g_harm_supply_told = true;
        PostMessageA(window, WM_COMMAND, ID_HARM_START, 1);
    } else {
        drop_refused_run();
    }
    // Whatever the answer, this window is dropped: a continued test begins with fresh ones.
    return false;
}

// Equipment detection while the live test is still empty; true when the take-in goes on.
bool equipment_present(HWND window, const HarmWindowPost& post, bool three_phase) {
    if (g_harm_live_test.record_count != 0) return true;
    bool present = true;
    // One undetected phase is enough to refuse the window, and the phases after it are not tested.
    for (int p = 0; p < post.phases; ++p) present = present && harm_dut_detected(post.records[p], g_harm_dut_override);
    if (present) return true;
    stop_running();
    ++g_harm_start_retries;
    SendMessageA(window, WM_COMMAND, ID_HARM_START, 1);
    // Failures one to four restart the run without asking; the fifth raises the count to 5 and
    // falls through to the question.
    if (g_harm_start_retries < RESTART_LIMIT) {
        if (!three_phase) {
            comms_send(kDc4Command, &g_analyser_link);
            comms_drain(&g_analyser_link, 10);
        }
        PostMessageA(window, WM_COMMAND, ID_HARM_START, 1);
        return false;
    }
    const int answer = MessageBoxA(
        window,
        "Unable to detect DUT. Please check your test system is setup correctly and the source is turned on before "
        "testing begins.\nIf you would like to continue anyway the test data may be inaccurate and the test will be "
        "considered Invalid.\nContinue ?",
        "Unable to start test", MB_YESNO | MB_ICONWARNING);
    if (answer == IDYES) {
        // Besides letting the run continue, this flag makes harm_test_judgement and
        // harm_series_judgement report the equipment as invalid.
        g_harm_dut_override = true;
        if (three_phase) g_harm_start_retries = 1;
        PostMessageA(window, WM_COMMAND, ID_HARM_START, 1);
    } else {
        drop_refused_run();
    }
    return false;
}

// The class checks of every window; true when every phase meets them.
bool class_requirements_met(HWND window, const HarmWindowPost& post) {
    const char* requirement = nullptr;
    std::string phases;
    // Unlike the two checks before it, this one is not limited to an empty test: a load that
    // drifts out of its class range in mid-run ends the run and discards it.
    for (int p = 0; p < post.phases; ++p) {
        const char* failed = class_requirement_failed(reference_power(post.records[p].values[HV_ACTIVE_POWER]));
        if (!failed) continue;
        // Overwriting loses nothing: class and kind are the same for all phases, and each
        // combination has a single text. Only the list of phases grows.
        requirement = failed;
        if (!phases.empty()) phases += ", ";
        phases += k_phase_names[p];
    }
    if (!requirement) return true;
    stop_running();
    if (source_in_use()) source_output_off(false);
    g_harm_start_retries = RESTART_LIMIT;
    // The stop runs before the message, not inside its loop, so it always sees the refusal.
    SendMessageA(window, WM_COMMAND, ID_HARM_START, 1);
    const std::string text = std::string("Test stopped.\n") + requirement +
                             "\nthe following phases fail to meet this requirement: \n" + phases;
    const int c = g_harmonics_settings.Class;
    const UINT icon = post.phases == 3 && (c == 5 || c == 6) ? MB_ICONINFORMATION : 0;
    MessageBoxA(window, text.c_str(), "Test requirements not met", MB_OK | icon);
    // Cleared after the stop has seen the limit, so that the refusal does not carry over to the
    // next start.
    g_harm_start_retries = 0;
    harm_discard_run();
    return false;
}

bool open_results_file() {
    // Append mode keeps what the file holds and puts every write at its end wherever the last read
    // left off, while still allowing reads anywhere. The handle stays open between windows.
    if (!g_harm_results_file) g_harm_results_file = std::fopen(g_harm_results_path, "a+b");
    return g_harm_results_file != nullptr;
}

// A results file that fails ends the run: the records taken so far stay in the test.
void end_run_for_file_error(HWND window, const char* what, int error) {
    char text[200];
    std::snprintf(text, sizeof text, "While %s the data, the following error occurred:\nError No.:%d\n%s", what,
                  error, std::strerror(error));
    // Logged before the dialog, so the error is on record while the message still waits for an
    // answer.
    comms_log_write(text);
    // A run in progress goes through the regular stop; otherwise only the flag needs clearing.
    if (g_harm_run_state == HARM_RUNNING) harm_test_start_stop(window, true);
    else stop_running();
    MessageBoxA(window, text, "Caldrix", MB_OK | MB_ICONERROR);
}

bool append_records(const HarmWindowPost& post) {
    if (!open_results_file()) return false;
    // Records are stored in a fixed-size byte form, which is what lets a record index be turned
    // into a file offset.
    unsigned char bytes[HARMONIC_SAMPLE_SIZE];
    for (int p = 0; p < post.phases; ++p) {
        harmonic_sample_to_bytes(post.records[p], bytes);
        if (std::fwrite(bytes, 1, sizeof bytes, g_harm_results_file) != sizeof bytes) return false;
    }
    // Buffered data may fail to reach the disk only here, so the flush result counts as part of
    // the write.
    if (std::fflush(g_harm_results_file) != 0) return false;
    const long end = std::ftell(g_harm_results_file);
    if (end < 0) return false;
    // Derived from the file's real length, so records already in the file are counted. After a
    // third three-phase window it holds 9 records, and 9 - 3 = 6 is where that window starts.
    g_harm_results_index = static_cast<int>(end / static_cast<long>(HARMONIC_SAMPLE_SIZE)) - post.phases;
    return true;
}

void take_in(HWND window, LPARAM lparam, bool three_phase) {
    // Ownership of the posted window is taken first, so it is freed on every return below,
    // refusals included.
    std::unique_ptr<HarmWindowPost> post(reinterpret_cast<HarmWindowPost*>(lparam));
    // Windows can still be queued when their run has ended; the run number they carry is what
    // tells them apart.
    if (!post || !harm_run_goes_on(g_harm_measure, post->run)) return;
    if (three_phase && post->phases != 3) return;
    // Supply is checked before equipment, so a source that is off is reported as such and not as
    // undetected equipment.
    if (!supply_present(window, *post)) return;
    if (!equipment_present(window, *post, three_phase)) return;
    if (!class_requirements_met(window, *post)) return;
    // Only failures in a row count towards the restart limit.
    g_harm_start_retries = 0;
    // Zero means not yet set, so the first accepted window fixes the start time and later ones
    // leave it alone.
    if (g_harm_live_test.start_time == 0) g_harm_live_test.start_time = post->records[0].time_ms;
    // Must precede the write, because the refresh works from the records as they stand in the
    // file.
    for (int p = 0; p < post->phases; ++p) post->records[p].test_number = g_harm_test_count;
    // Library calls do not clear errno on success, so an old value could otherwise be shown as the
    // cause.
    errno = 0;
    if (!append_records(*post)) {
        end_run_for_file_error(window, "writing", errno);
        return;
    }
    // The refresh reads back this window's own records: more windows may be taken in before it runs.
    PostMessageA(window, WM_COMMAND, CMD_REFRESH, static_cast<LPARAM>(g_harm_results_index));
}

bool read_back(HarmonicSample* out, int count, int results_index) {
    if (!g_harm_results_file) return false;
    unsigned char bytes[HARMONIC_SAMPLE_SIZE];
    const long at = static_cast<long>(results_index) * static_cast<long>(HARMONIC_SAMPLE_SIZE);
    // The seek also makes the switch from writing to reading valid, which a C stream opened for
    // both requires.
    if (std::fseek(g_harm_results_file, at, SEEK_SET) != 0) return false;
    for (int p = 0; p < count; ++p) {
        if (std::fread(bytes, 1, sizeof bytes, g_harm_results_file) != sizeof bytes) return false;
        harmonic_sample_from_bytes(bytes, out[p]);
    }
    // A stream must be repositioned between a read and the next write; this leaves it ready for
    // append_records.
    std::fseek(g_harm_results_file, 0, SEEK_END);
    return true;
}

// Number of phases that get sums, maxima and excursions. Rows and stored records use
// harm_phase_count instead.
int statistics_phases() {
    if (kind_is_three_phase(g_test_kind)) return 3;
    return kind_is_two_phase(g_test_kind) ? 2 : 1;
}

bool absolute_value_slot(int v) {
    return v == HV_VOLTAGE_RMS || v == HV_CURRENT_RMS || v == HV_VOLTAGE_CREST || v == HV_CURRENT_CREST;
}

void fold_statistics(HarmTestRecord& t, const HarmonicSample* newest, int phases, bool included) {
    for (int p = 0; p < phases; ++p) {
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            // The slots listed above are folded by magnitude: a reading of -230.1 counts as 230.1
            // in both sum and maximum.
            const double x = absolute_value_slot(v) ? std::fabs(newest[p].values[v]) : newest[p].values[v];
            // Once the averaging limit is reached the sums stand still, but the maxima go on
            // following every window.
            if (included) t.sum[p].values[v] += x;
            if (x > t.maximum[p].values[v]) t.maximum[p].values[v] = x;
        }
    }
}

// The limit can move from window to window, since it rests on the maximum power and the running
// averages. Call it only after fold_statistics has taken in the newest window.
double order_limit(const HarmTestRecord& t, int phase, int order, int harm_class) {
    const double power = reference_power(t.maximum[phase].values[HV_ACTIVE_POWER]);
    const double iref = harm_reference_current(t, phase);
    const double i1 = harm_average(t, phase, harm_order_value(1));
    return harm_current_limit(order, harm_class, iref, i1, reference_pf(t, phase), power, false);
}

void track_excursions(HarmTestRecord& t, const HarmonicSample* newest, int phases) {
    const int c = g_harmonics_settings.Class;
    // Excursions are kept for classes 1 and 7 up to 16 A; both are measured against the class 1
    // limits.
    if ((c != 1 && c != 7) || kind_is_above_16a(g_test_kind)) return;
    for (int p = 0; p < phases; ++p) {
        const std::uint64_t now = newest[p].time_ms;
        for (int h = 1; h <= HARM_ORDERS; ++h) {
            HarmExcursion& e = t.excursions[p][h - 1];
            const double limit = order_limit(t, p, h, 1);
            // A limit of 0 means the order has none. With a limit of 2.0 A an excursion needs more
            // than 3.0 A.
            if (limit != 0.0 && newest[p].values[harm_order_value(h)] > 1.5 * limit) {
                if (!e.above) {
                    e.above = 1;
                    e.start = now;
                }
                // Earlier excursions plus the present one so far. Above at 1000 and 1200 ms and
                // back below at 1400, the total reads 0, 200, then 400; a later excursion adds to
                // that 400.
                e.total = (now - e.start) + e.accumulated;
            } else if (e.above) {
                e.above = 0;
                // The time up to the window that fell back belongs to the excursion, so it is
                // closed at that window's time.
                e.accumulated += now - e.start;
                e.total = e.accumulated;
            }
        }
    }
}

// The rows of the window's records, made from the results file when the list shows them.
int append_data_rows(const HarmonicSample* newest, int phases, int results_index) {
    HarmTableRows& rows = harm_table_rows();
    try {
        for (int p = 0; p < phases; ++p) {
            const double iref = harm_reference_current(g_harm_live_test, p);
            // Copied before the fold: the row keeps the state it started from, so it can be worked
            // out again from its file record alone.
            const HarmRowRunning before = g_live_rows;
            harm_data_row_fold(newest[p], p, iref, g_live_rows);
            rows.append_file_row(static_cast<std::size_t>(results_index + p), ++g_harm_row_number, p, phases, iref, before);
        }
    } catch (...) {
        // A row that cannot be added costs only its display; the record is already in the file and
        // the test.
        comms_log_write("Error adding line to table");
    }
    harm_table_rows_shown(true);
    return rows.size() ? static_cast<int>(rows.size()) - 1 : 0;
}

void update_limit_records(HarmTestRecord& t, int phases) {
    const bool high = kind_is_above_16a(g_test_kind);
    for (int p = 0; p < phases; ++p) {
        for (int h = 1; h <= HARM_ORDERS; ++h) {
            // Above 16 A the slot is overwritten with the newest value; otherwise it keeps the
            // highest. Limits of 2.0, 2.3 and 2.1 A in turn leave 2.3 there.
            double& slot = t.limit[p].values[harm_order_value(h)];
            if (high) {
                slot = harm_3_12_limit_interpolate(h, g_harmonics_settings.Class, g_harmonics_settings.Rsce,
                                                   harm_reference_current(t, p), 0);
            } else {
                const double limit = order_limit(t, p, h, g_harmonics_settings.Class);
                if (limit > slot) slot = limit;
            }
        }
    }
}

void follow_record_scroll_bar(const HarmTestRecord& t) {
    HWND bar = ui_find_control(ID_HARM_RECORD_SCROLL);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &info);
    const int maximum = t.record_count - 1;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = maximum;
    info.nPage = 0;
    // A thumb near the end follows the newest record, one further back stays put. With 200 records
    // the maximum is 199 and the border 188.05, so 189 jumps to 199 and 188 does not move.
    if (info.nPos >= maximum - 0.05 * maximum - 1) info.nPos = maximum;
    SetScrollInfo(bar, SB_CTL, &info, FALSE);
    // During a run the note control is off while the newest record is shown.
    EnableWindow(ui_find_control(ID_NOTE), g_harm_results_final || info.nPos != maximum ? TRUE : FALSE);
}

// A run whose supply went away goes on, its records kept, but the engineer hears of it as it
// happens, once; the question comes after this window is taken in.
void tell_of_lost_supply(HWND window, const HarmonicSample* newest, int phases) {
    if (g_harm_supply_told || g_harm_run_state != HARM_RUNNING || unsupplied_phase(newest, phases) < 0) return;
    g_harm_supply_told = true;
    // The run number travels with the message, so a question that arrives after its run has ended
    // can be refused.
    PostMessageA(window, WM_COMMAND, CMD_SUPPLY_LOST, static_cast<LPARAM>(g_harm_measure.run.load()));
}

void follow_data_list(int item) {
    HWND list = ui_find_control(ID_HARM_TABLE);
    const LRESULT count = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    const LRESULT per_page = SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0);
    const LRESULT top = SendMessageA(list, LVM_GETTOPINDEX, 0, 0);
    const LRESULT maximum = count - per_page;
    // The list follows only when it is scrolled near its end. With 100 items, 20 to a page, the
    // last top index is 80 and following starts at 50.
    if (top >= maximum - 1.5 * static_cast<double>(per_page)) SendMessageA(list, LVM_ENSUREVISIBLE, item, TRUE);
}

} // namespace

void harm_take_record(HWND window, LPARAM holder) { take_in(window, holder, false); }

void harm_take_records_3ph(HWND window, LPARAM holders) { take_in(window, holders, true); }

void harm_refresh_newest(HWND window, int results_index) {
    g_current_test = &g_harm_live_test;
    HarmTestRecord& t = g_harm_live_test;
    // Must be tested before the records are pushed below, while an empty list still marks the
    // first window.
    if (t.records.empty() && g_harm_test_count == 1) {
        // A new series: its rows' running columns owe nothing to the series before.
        g_harm_row_number = 0;
        g_live_rows = HarmRowRunning{};
    }
    const int row_phases = harm_phase_count(g_test_kind);
    HarmonicSample newest[HARM_PHASES] = {};
    errno = 0;
    if (!read_back(newest, row_phases, results_index)) {
        // Nothing is folded in from a record that could not be read back.
        end_run_for_file_error(window, "reading", errno ? errno : EIO);
        return;
    }
    for (int p = 0; p < row_phases; ++p) g_harm_latest_records[p] = newest[p];
    // Counts windows, whereas t.records gains one entry per phase: ten three-phase windows give 10
    // and 30.
    ++t.record_count;
    // The count already includes this window. A limit of 0 or less means that all windows are
    // averaged; a limit of 10 sums windows 1 to 9.
    const bool included = t.averaging_limit <= 0 || t.record_count < t.averaging_limit;
    const int stat_phases = statistics_phases();
    if (included)
        for (int p = 0; p < stat_phases; ++p) ++t.sum_count[p];
    for (int p = 0; p < row_phases; ++p) t.records.push_back(newest[p]);
    harm_partials_follow(t);
    // Has to run before the excursions and limits, which read the maxima and averages it changes.
    fold_statistics(t, newest, stat_phases, included);
    track_excursions(t, newest, stat_phases);
    int item = 0;
    if (g_harm_table_mode == 0) item = append_data_rows(newest, row_phases, results_index);
    else if (g_harm_table_mode == 1) harm_results_rows();
    if (g_harm_results_final) g_harm_row_number = 0;
    update_limit_records(t, row_phases);
    follow_record_scroll_bar(t);
    follow_data_list(item);
    if (!g_harm_graph_x_fixed) harm_graph_set_x_range();
    if (!g_harm_graph_y_fixed && !g_harm_replay_running) harm_graph_scale_y();
    // Left until the window is fully folded in, so the question, when handled, finds this reading
    // in the test.
    tell_of_lost_supply(window, newest, row_phases);
    PostMessageA(ui_test_harmonics_pane(), WM_COMMAND, CMD_REFRESH, 0);
}

void harm_supply_lost_question(HWND window, std::uint32_t run) {
    // The message was queued, so the run it speaks of may be over or replaced by now.
    if (g_harm_run_state != HARM_RUNNING || !harm_run_goes_on(g_harm_measure, run)) return;
    const int phases = harm_phase_count(g_test_kind);
    int missing = unsupplied_phase(g_harm_latest_records, phases);
    // The voltage may have recovered since the message was posted; phase 0 then keeps the array
    // index valid.
    if (missing < 0) missing = 0;
    HarmSupplyEvent event;
    // Stops at the first phase with a fault, taken from the whole test and not just from the
    // latest window.
    for (int p = 0; p < phases && event.fault == HarmSupplyFault::none; ++p) event = harm_supply_event(g_harm_live_test, p);
    const std::string text = harm_supply_event_text(event) + ": " +
                             volts_below_supply(g_harm_latest_records[missing], missing, phases) +
                             ".\nThe test goes on, but it will not be judged.\n\nStop the test now?";
    const int answer = MessageBoxA(window, text.c_str(), "Supply Lost", MB_YESNO | MB_ICONWARNING);
    // The run may have ended while the question stood.
    if (answer == IDYES && g_harm_run_state == HARM_RUNNING && harm_run_goes_on(g_harm_measure, run))
        harm_test_start_stop(window, true);
}
