// A run of the flicker pane: the measurement thread, the 100 ms period clock, the results file
// "FlickerResults.DAT" and the run's verdict.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/countdown.h"
#include "app/dates.h"
#include "app/settings.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "panes/flicker_pane.h"
#include "panes/saved_setups.h"

// Measures on a worker thread and keeps time on timer callbacks, while the pane's window thread
// handles the results. flicker_pane_thread starts the analyser and polls it until running falls or
// the polls fail; a good reading is posted to the pane, which appends it to the file and reads it
// back through record_index. The clock tick and the pane's sample handler talk through atomics:
// new_period moves the clock on, and the overrun flag tells the handler that a period's time has
// passed. The verdict then judges the values gathered.
FlickerPaneRun g_flicker_pane_run;
int g_flicker_pane_run_state = 0;
bool g_flicker_setup_done = false;
std::vector<double> g_flicker_pane_pst;
std::vector<double> g_flicker_pane_plt;
FlickerPanePeriods g_flicker_pane_periods;
FlickerResultRecord g_flicker_pane_last_sample;
bool g_flicker_pane_passed = false;
std::atomic<bool> g_flicker_pane_overrun{false};
std::atomic<int> g_flicker_pane_period_counter{0};

namespace {

constexpr int READING_VALUES = FLICKER_VALUE_COUNT;
constexpr int CLOCK_FIRST_MS = 10;
constexpr int CLOCK_PERIOD_MS = 100;
constexpr int COUNTDOWN_PERIOD_MS = 200;
constexpr std::int64_t MINUTE_MS = 60000;
constexpr double PST_LIMIT = 1.0;
constexpr double PLT_LIMIT = 0.65;
constexpr double DC_LIMIT = 3.3;
constexpr double TMAX_LIMIT = 0.5;

HANDLE g_clock_timer = nullptr;

ConnectionRecord* link() { return &g_analyser_link; }


std::int64_t minutes_per_pst() { return g_flicker_pane_setup.minutes_per_pst; }

// "d:hh:mm:ss / d:hh:mm:00" of elapsed seconds against a length of total minutes.
void write_clock(int id, std::int64_t elapsed_seconds, std::int64_t total_minutes) {
    // 90061 seconds read 1:01:01:01, and a length of 120 minutes reads 0:02:00:00; its seconds are
    // fixed at 00 as lengths are whole minutes.
    const auto s = static_cast<std::uint32_t>(elapsed_seconds);
    char text[96];
    std::snprintf(text, sizeof text, "%d:%02d:%02d:%02d / %0d:%02d:%02d:%02d", static_cast<int>(s / 86400),
                  static_cast<int>(s / 3600 % 24), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60),
                  static_cast<int>(total_minutes / 1440), static_cast<int>(total_minutes / 60 % 24),
                  static_cast<int>(total_minutes % 60), 0);
    SendMessageA(ui_find_control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

} // namespace

DWORD WINAPI flicker_pane_thread(LPVOID parameter) {
    auto* run = static_cast<FlickerPaneRun*>(parameter);
    if (!g_analyser_link.connected) return 0;
    comms_open_close(LINK_OPEN, link());
    comms_drain(link(), 100);
    // Ten-minute periods, 12 to a PLT, give 10 * 12 * 60000 + 10 = 7200010 ms.
    const std::int32_t run_length =
        static_cast<std::int32_t>(minutes_per_pst() * g_flicker_pane_setup.psts_per_plt * MINUTE_MS + 10);
    CountdownTimer countdown{0, static_cast<std::uint64_t>(run_length), 0, run->pane, FLICKER_PANE_TIME_UP, -1, 0};
    comms_send("start\n", link());
    HANDLE countdown_timer = nullptr;
    // This handle goes to a file-wide variable because the pane, not this thread, deletes the
    // clock at the end of the run.
    const bool clock_made = CreateTimerQueueTimer(&g_clock_timer, nullptr, flicker_pane_clock_tick, run,
                                                  CLOCK_FIRST_MS, CLOCK_PERIOD_MS, 0) != FALSE;
    const bool countdown_made = CreateTimerQueueTimer(&countdown_timer, nullptr, countdown_timer_proc, &countdown,
                                                      CLOCK_FIRST_MS, COUNTDOWN_PERIOD_MS, 0) != FALSE;
    if (!clock_made || !countdown_made) {
        MessageBoxA(run->pane, "There was an error starting the measurement", "Caldrix", MB_OK | MB_ICONERROR);
        // The analyser is stopped and the link closed here too, rather than left running.
        if (countdown_made) DeleteTimerQueueTimer(nullptr, countdown_timer, nullptr);
        comms_send(kDc4Command, link());
        comms_send("stop\n", link());
        comms_open_close(LINK_CLOSE, link());
        return static_cast<DWORD>(-1);
    }
    comms_drain(link(), 10);
    int result = 0;
    while (run->running && result == 0) result = flicker_pane_poll(run);
    comms_send(kDc4Command, link());
    comms_send("stop\n", link());
    if (result == -3)
        MessageBoxA(run->pane, "Communications with Instrument have been interrupted. The test has been cancelled.",
                    "Caldrix", MB_OK | MB_ICONERROR);
    DeleteTimerQueueTimer(nullptr, countdown_timer, nullptr);
    comms_open_close(LINK_CLOSE, link());
    return 0;
}

int flicker_pane_poll(FlickerPaneRun* run) {
    static FlickerResultRecord sample;
    double values[READING_VALUES] = {};
    comms_send("FLICKER?\n", link());
    const int n = comms_read_values(values, READING_VALUES, link(), 1);
    if (n == READING_VALUES) {
        // Each reading travels on the heap, so the next poll cannot overwrite one not yet taken.
        for (int i = 0; i < READING_VALUES; ++i) sample.set_value(i, values[i]);
        sample.time_ms = static_cast<std::int64_t>(local_time_of_day_ms());
        auto* copy = new FlickerResultRecord(sample);
        comms_send(kDc4Command, link());
        // A posted copy belongs to the pane's handler; one that could not be posted is freed here.
        if (!PostMessageA(run->pane, WM_COMMAND, FLICKER_PANE_NEW_SAMPLE, reinterpret_cast<LPARAM>(copy))) delete copy;
        return 0;
    }
    // One failed read is tolerated per run. Good readings do not lower the flag, so the second
    // failure ends the polling with -3 even if good ones lie between.
    if (run->read_failed) {
        run->running = false;
        return -3;
    }
    run->read_failed = true;
    return 0;
}

void CALLBACK flicker_pane_clock_tick(PVOID parameter, BOOLEAN) {
    auto* run = static_cast<FlickerPaneRun*>(parameter);
    const std::int64_t now = static_cast<std::int64_t>(pane_clock_ms());
    // Time counts from the first tick, not from the start command.
    if (!run->clock_started) {
        g_flicker_pane_period_counter = 1;
        run->clock_started = true;
        run->test_start = now;
        run->period_start = now;
    }
    // exchange reads and lowers the flag in one step, so a period announced by the pane counts
    // once. The start moves by the nominal length rather than to now, so late notices do not add
    // up.
    if (run->new_period.exchange(false)) {
        ++g_flicker_pane_period_counter;
        run->period_start += minutes_per_pst() * MINUTE_MS;
    }
    run->elapsed = now - run->test_start;
    // With ten-minute periods and counter 2, the flag rises once elapsed passes 1200000 ms. It
    // lets a period end whose PST equals the one before.
    if (g_flicker_pane_period_counter * minutes_per_pst() * MINUTE_MS < run->elapsed) g_flicker_pane_overrun = true;
    flicker_pane_show_clocks(run);
}

void flicker_pane_show_clocks(const FlickerPaneRun* run) {
    const std::int64_t period = minutes_per_pst();
    const std::int64_t total = period * g_flicker_pane_setup.psts_per_plt;
    write_clock(FP_TOTAL_CLOCK, run ? run->elapsed / 1000 : 0, total);
    // The 1 ms taken off keeps a full period from showing the next second: 600000 ms of a
    // ten-minute period give 599999 / 1000 = 599, shown as 9:59. At zero, -1 / 1000 truncates to
    // 0.
    const std::int64_t in_period = run ? (run->elapsed - (run->period_start - run->test_start) - 1) / 1000 : 0;
    write_clock(FP_PERIOD_CLOCK, in_period, period);
    char text[32];
    std::snprintf(text, sizeof text, "%d / %d", run ? run->shown_period + 1 : 0, g_flicker_pane_setup.psts_per_plt);
    SendMessageA(ui_find_control(FP_PERIOD_FIELD), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void flicker_pane_delete_clock() {
    if (g_clock_timer) DeleteTimerQueueTimer(nullptr, g_clock_timer, nullptr);
    g_clock_timer = nullptr;
}

void flicker_results_file_append(const FlickerResultRecord* sample, int period) {
    if (!sample) return;
    std::FILE* file = std::fopen(g_flicker_results_path, "ab");
    if (!file) {
        g_flicker_pane_run.record_index = -1;
        return;
    }
    unsigned char bytes[FLICKER_CACHE_RECORD_SIZE];
    flicker_cache_record_to_bytes(*sample, period, bytes);
    const bool written = std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes && std::fflush(file) == 0;
    const long end = std::ftell(file);
    std::fclose(file);
    const long size = static_cast<long>(FLICKER_CACHE_RECORD_SIZE);
    // Three whole records in the file give index 3 - 1 = 2. A failed write or a size that is no
    // multiple of the record gives -1, for which read_back adds nothing.
    g_flicker_pane_run.record_index = written && end >= size && end % size == 0 ? static_cast<int>(end / size - 1) : -1;
}

int flicker_results_file_read(int index, FlickerResultRecord* out, int* period) {
    static FlickerResultRecord kept;
    static int kept_period = 0;
    static int kept_index = -1;
    // Here out and period are not touched, so they may be null.
    if (index < 0) {
        kept_index = -1;
        return 0;
    }
    // 0 tells the caller that the record is not new, though the kept one is still handed out.
    if (index == kept_index) {
        *out = kept;
        *period = kept_period;
        return 0;
    }
    std::FILE* file = std::fopen(g_flicker_results_path, "rb");
    if (!file) return -1;
    unsigned char bytes[FLICKER_CACHE_RECORD_SIZE];
    const long at = static_cast<long>(index) * static_cast<long>(FLICKER_CACHE_RECORD_SIZE);
    const bool read = std::fseek(file, at, SEEK_SET) == 0 && std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes;
    std::fclose(file);
    if (!read) return -1;
    flicker_cache_record_from_bytes(bytes, kept, kept_period);
    kept_index = index;
    *out = kept;
    *period = kept_period;
    return 1;
}

// Checks run in a fixed order and the first failure gives the code: 0 for PST or PLT, then -1 for
// dmax, -2 for dc, -3 for tmax. PLT is judged by entry count - 1 alone, and only if plt holds at
// least count entries. A value equal to its limit passes, so a PST of 1.0 still gives 1 when the
// rest are in range.
int flicker_pane_verdict(const std::vector<double>& pst, const std::vector<double>& plt, int count, double dmax,
                         double dmax_limit, double dc, double tmax) {
    for (int i = 0; i < count && i < static_cast<int>(pst.size()); ++i)
        if (pst[static_cast<std::size_t>(i)] > PST_LIMIT ||
            (count <= static_cast<int>(plt.size()) && plt[static_cast<std::size_t>(count - 1)] > PLT_LIMIT))
            return 0;
    if (dmax > dmax_limit) return -1;
    if (dc > DC_LIMIT) return -2;
    if (tmax > TMAX_LIMIT) return -3;
    return 1;
}
