// Showing a stored flicker test in the wizard test window: the data list rebuilt from the Pst
// lists, every phase and period judged again and the Pst results listed, under "Setting Up".
#include <algorithm>
#include <cstdio>

#include "app/neighbour_services.h"
#include "app/setting_up.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

// Posted rather than sent, so the loading thread never waits for the dialog to handle the message.
// A pointer passed as the value must therefore outlive the call, as the string literal given with
// CMD_SETUP_STATUS does.
void post(const SettingUpTask* task, int command, LPARAM value) {
    PostMessageA(task->dialog, WM_COMMAND, static_cast<WPARAM>(command), value);
}

// The status is shared with the dialog, and -1 in it means cancelled. The loops ask again on each
// pass, so a cancel takes effect between rows rather than at the end.
bool cancelled(const SettingUpTask* task) { return task->status->load() == -1; }

double value_at(const std::vector<double>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : -1.0;
}

// The periods to list: those taken in, and the running period of a run that ended early, whose
// readings are kept as well.
int periods_with_readings() {
    const FlickerPhaseData& d = g_flicker_phase_data[0];
    int periods = d.current_period;
    // Counts on from the completed periods while phase 1 has readings. With current_period 2, 40
    // readings in entry 2 and none in entry 3, the result is 3.
    while (periods < static_cast<int>(d.pst_list.size()) && d.pst_list[static_cast<std::size_t>(periods)].sample_count > 0)
        ++periods;
    return periods;
}

void data_rows(const SettingUpTask* task, int phases) {
    HWND list = ui_find_control(ID_FLICKER_TABLE);
    const int periods = periods_with_readings();
    for (int i = 0; i < periods && !cancelled(task); ++i) {
        std::size_t steps = SIZE_MAX;
        for (int p = 0; p < phases; ++p) {
            const auto& entries = g_flicker_phase_data[p].pst_list;
            // A step is listed when all phases have it, so samples[k] below stays in range. Phases
            // holding 120, 120 and 118 readings give 118 steps; a phase without this period gives
            // 0, and the minimum stays 0 for the phases after it.
            steps = i < static_cast<int>(entries.size())
                        ? std::min(steps, entries[static_cast<std::size_t>(i)].samples.size())
                        : 0;
        }
        for (std::size_t k = 0; k < steps && !cancelled(task); ++k)
            for (int p = 0; p < phases && !cancelled(task); ++p) {
                const FlickerResultRecord& r = g_flicker_phase_data[p].pst_list[static_cast<std::size_t>(i)].samples[k];
                ++g_flicker_row_number;
                // A first time of 0 means that no row has been listed yet, which is why the thread
                // zeroes it before calling data_rows. The first row shows its own stamp and later
                // rows their distance from it: stamps 5000 and 5200 are shown as 5000 and 200.
                const bool first = g_flicker_first_time == 0;
                const std::int64_t shown = first ? r.time_ms : r.time_ms - g_flicker_first_time;
                if (first) g_flicker_first_time = r.time_ms;
                listview_append_row(list, flicker_data_row(g_flicker_row_number, p, r, first, shown, true).c_str(), i,
                                    false);
            }
        post(task, CMD_SETUP_TASK_DONE, 0);
    }
}

} // namespace

DWORD WINAPI flicker_load_thread(LPVOID parameter) {
    auto* task = static_cast<SettingUpTask*>(parameter);
    const int phases = flicker_phase_count(g_test_kind);
    post(task, CMD_SETUP_STATUS, reinterpret_cast<LPARAM>("Loading flicker test data..."));
    post(task, CMD_SETUP_TASK_COUNT, periods_with_readings());
    SendMessageA(ui_find_control(ID_FLICKER_TABLE), LVM_DELETEALLITEMS, 0, 0);
    g_flicker_row_number = 0;
    g_flicker_first_time = 0;
    data_rows(task, phases);
    // The Plt series of phase 1 decides whether there are results to show. When it is empty, the
    // phase verdicts and the results list are left as they were.
    if (!cancelled(task) && !g_flicker_series[0].second.empty()) {
        for (int p = 0; p < phases; ++p) g_flicker_phase_verdict[p] = flicker_phase_code(p);
        HWND list = ui_find_control(ID_FLICKER_RESULTS);
        SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
        for (int l = 0; l < g_flicker_settings.PLT && !cancelled(task); ++l) {
            // The list ends where both series of phase 1 end, so a period with just one of the two
            // values still gets its rows. With 5 Pst and 4 Plt values, period index 4 is listed
            // with -1 from value_at as its Plt.
            if (l >= static_cast<int>(g_flicker_series[0].first.size()) &&
                l >= static_cast<int>(g_flicker_series[0].second.size()))
                break;
            for (int m = 0; m < phases; ++m) {
                const ExportSeriesPair& series = g_flicker_series[m];
                const int code = flicker_period_code(m, l);
                listview_append_row(list,
                                    flicker_pst_row(l, m, code, value_at(series.first, l), value_at(series.second, l),
                                                    !flicker_pst_shown(series, l), !flicker_plt_shown(series, l))
                                        .c_str(),
                                    0, false);
            }
        }
    }
    post(task, CMD_SETUP_TASK_DONE, 0);
    // A cancel leaves the -1 standing, while a finished load stores 1. The end command is posted
    // in both cases, and after the status, so its handler finds the final value.
    if (!cancelled(task)) task->status->store(1);
    post(task, CMD_SETUP_ENDED, 0);
    return 0;
}

void flicker_show_stored_run() {
    const int phases = flicker_phase_count(g_test_kind);
    const auto holds = [](const PstEntry& e) { return !e.samples.empty(); };
    for (int p = 0; p < phases; ++p) {
        const std::vector<PstEntry>& list = g_flicker_phase_data[p].pst_list;
        // Searched from the back because entries after the last used period can be empty. A phase
        // with no readings at all keeps its g_flicker_latest unchanged.
        const auto last = std::find_if(list.rbegin(), list.rend(), holds);
        if (last != list.rend()) g_flicker_latest[p] = last->samples.back();
    }
    const std::vector<PstEntry>& periods = g_flicker_phase_data[0].pst_list;
    const auto first = std::find_if(periods.begin(), periods.end(), holds);
    if (first == periods.end()) return;
    // Needs no check against rend: the search from the front has already found an entry with
    // readings.
    const auto last = std::find_if(periods.rbegin(), periods.rend(), holds);
    // As the run counted them: the change that ended the last period is no change to a new one.
    const int changes = std::clamp(g_flicker_phase_data[0].current_period, 0, std::max(g_flicker_settings.PLT - 1, 0));
    const auto running = static_cast<std::size_t>(changes);
    const PstEntry& period = running < periods.size() && holds(periods[running]) ? periods[running] : *first;
    // Stamps of a damaged file never make a length below nothing or a period outside the run.
    const std::int64_t start = first->samples.front().time_ms;
    const std::int64_t elapsed = std::max<std::int64_t>(last->samples.back().time_ms - start, 0);
    // Relies on elapsed being at least 0, or the bounds would be reversed. With a start of 1000
    // and an elapsed time of 60000, a period stamp of 70000 becomes 61000.
    const std::int64_t period_start = std::clamp(period.samples.front().time_ms, start, start + elapsed);
    const FlickerClock clock{start, period_start, elapsed, changes};
    flicker_show_times(&clock);
}
