// The four stages of the harmonics and interharmonics immunity test: their start threads, the
// source commands they send, and the engines that step them on the timer services' commands.
// The window and its threads hold the source's link for a whole group of commands, so groups
// never interleave. Only the start threads' own 1069 begins a stage, so a late fire of a removed
// timer or a stale post cannot start or end one. A source that goes away stops the stage: every
// group notes a lost link, and a running stage asks the source now and then whether it is there.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/dates.h"
#include "app/startup.h"
#include "app/neighbour_services.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_check.h"
#include "comms/source_recovery.h"
#include "comms/source_output.h"
#include "comms/source_setup.h"
#include "immunity/dips_config.h"
#include "immunity/dips_window_internal.h"
#include "immunity/ih_window.h"
#include "immunity/run_dates.h"
#include "platform/win/ui_thread.h"

std::int32_t g_ih_phase_timer = 0;
std::int32_t g_ih_step_timer = 0;
IhSweepCursor g_ih_sweep;
IhHarmonicCursor g_ih_harmonic;

using namespace dips_ui;

namespace {

constexpr double kRunClockMs = 4294967295.0;
constexpr double kSweepTimes[5] = {300000, 150000, 150000, 150000, 150000};
constexpr double kMeisterTimes[4] = {300000, 150000, 150000, 300000};
constexpr double kHarmonicCycleMs = 6000;
constexpr double kOrderStageMs = 5000;

// The harmonic cursor is written by the order thread and read by the window.
std::mutex g_harmonic_lock;
std::mutex g_threads_lock;
std::vector<std::thread> g_threads;
std::atomic<int> g_threads_running{0};
// The start thread whose 1069 the engine waits for, 0 for none; each launch takes a new
// number. Read and written on the window's thread only.
int g_start_awaited = 0;
int g_start_launches = 0;
// Set by a start thread for the engine that takes over from it.
std::atomic<bool> g_setup_failed{false};
std::atomic<bool> g_no_harmonics{false};
// The order thread found no order left and posted the window 1069.
std::atomic<bool> g_orders_done{false};
// A group found the link lost (refused, hung up, silent or answering nonsense): the source
// went away.
std::atomic<bool> g_link_failed{false};
// When the running stage last asked the source whether it is still there (program ms).
std::uint64_t g_last_source_check = 0;
bool g_harmonic_off = false;
bool g_interharmonic_off = false;
std::int64_t g_pause_mark = 0;
std::int64_t g_pause_correction = 0;

// Holds the link for one group of commands: open before, close after. A thread holding it
// never waits for the window's thread, so the window may wait for it. Opening clears the link's
// lost mark, so the group notes it before it closes.
class LinkGroup {
public:
    LinkGroup() : exchange_(&g_source_link) {
        if (comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link) != 0) source_mark_lost();
    }
    ~LinkGroup() {
        if (source_lost()) g_link_failed = true;
        comms_open_close(LINK_CLOSE, &g_source_link);
    }
    LinkGroup(const LinkGroup&) = delete;
    LinkGroup& operator=(const LinkGroup&) = delete;

private:
    const LinkExchange exchange_;
};

void send(const std::string& command) { source_send(command.c_str()); }

void send_times(const std::string& command, int times) {
    for (int i = 0; i < times; ++i) send(command);
}

// The event status that "*ESR?" asks for; its value is not used, but a source that gives none
// is gone. True while the link holds.
bool read_event_status() {
    char line[127] = {};
    if (source_read_line(line, sizeof line) <= 0 || !reply_event_status(line)) source_mark_lost();
    return !source_lost();
}

void launch(std::function<void()> body) {
    std::lock_guard<std::mutex> hold(g_threads_lock);
    if (g_threads_running == 0) {
        for (std::thread& t : g_threads) t.join();
        g_threads.clear();
    }
    ++g_threads_running;
    g_threads.emplace_back([body = std::move(body)] {
        body();
        --g_threads_running;
        platform::ui_thread::wake_waiters();
    });
}

const ImmunitySettings& settings() { return g_immunity_settings; }

void arm_phase(HWND window, double ms) {
    g_ih_phase_timer = timer_oneshot_add_progress(timer_oneshot_service(), ms, window, IH_CMD_PHASE_EXPIRED, window,
                                                  IH_CMD_PROGRESS, true, false);
}

void arm_run_clock(HWND window) {
    g_ih_phase_timer =
        timer_oneshot_add_progress(timer_oneshot_service(), kRunClockMs, nullptr, 0, window, IH_CMD_PROGRESS, true, false);
}

int g_step_command = IH_CMD_STEP;

void arm_step(HWND window, double period) {
    g_step_command = g_step_command == IH_CMD_STEP ? IH_CMD_STEP_OTHER : IH_CMD_STEP;
    g_ih_step_timer = timer_periodic_add_progress(timer_periodic_service(), period, window, g_step_command, window,
                                                  IH_CMD_STEP_PROGRESS, true, false);
}

void remove_step_timer() {
    timer_periodic_remove(timer_periodic_service(), g_ih_step_timer);
    g_ih_step_timer = -1;
}

void select_first_verdict(ImmunityStage& stage) {
    stage.verdict = 1;
    SendMessageA(ctl(18968), CB_SETCURSEL, 0, 0);
}

void finish_page() {
    ih_status_refresh(false);
    ih_layout();
}

// ---- Test date

// A stage's run counts while it runs and once it is judged.
bool stage_run_counts(int stage) {
    if (ih_stage(settings(), stage).verdict > 0) return true;
    const int page = IH_PAGE_FLAT_CURVE + stage;
    const int state = g_ih_stage_state;
    return g_ih_page == page && state >= 2 && state < ih_finished_threshold(page);
}

ImmunityRunDates g_stage_run_dates([] { return IH_STAGE_COUNT; }, stage_run_counts);

// A run of the current page's stage begins: unless the stage's run goes on (its second part),
// it is dated now.
void stamp_date() {
    g_test_date = g_stage_run_dates.begin(std::clamp(g_ih_page - IH_PAGE_FLAT_CURVE, 0, IH_STAGE_COUNT - 1));
}

// ---- Source command routines

void send_flat_curve() {
    const ImmunitySettings& s = settings();
    LinkGroup link;
    if (s.test_class == IH_CLASS_X) send(dips_printf("IEC413,flat,classx,%d\n", static_cast<int>(s.HarmCombTLevel)));
    else send(dips_printf("IEC413,flat,class%d\n", s.test_class + 1));
}

void send_overswing() {
    const ImmunitySettings& s = settings();
    LinkGroup link;
    send_times(dips_printf("harmse,1,%0.2f,%0.2f\n", s.nominal_voltage, s.frequency), 2);
    Sleep(200);
    send_times(dips_printf("harmse,3,%0.2f,180\n", s.HarmCombH3OverSwing), 2);
    Sleep(200);
    send_times(dips_printf("harmse,5,%0.2f,0\n", s.HarmCombH5OverSwing), 2);
    Sleep(200);
}

void send_harmse_start() {
    LinkGroup link;
    Sleep(100);
    send_times("harmse,start\n", 2);
}

void send_harmon(double volts, double hz) {
    LinkGroup link;
    send(dips_printf("harmon,%0.2f,%0.2f;\n", volts, hz));
}

// Programming that gets no reply is followed by a query that does.
void confirm_source() {
    LinkGroup link;
    source_check();
}

// ---- Ranges

struct Range {
    double start, end, step;
};

double harmonic_level_of(int order) {
    if (order < 2 || order > 40) return IH_NOT_TESTED;
    if (order >= 12 && order % 2 == 0) return ih_harmonic_level(settings(), IH_EVEN_12_TO_40_SLOT);
    for (int slot = 0; slot < IH_EVEN_12_TO_40_SLOT; ++slot)
        if (IH_HARMONIC_ORDERS[slot] == order) return ih_harmonic_level(settings(), slot);
    return IH_NOT_TESTED;
}

std::vector<Range> sweep_ranges(double f) {
    return {{0.33 * f, 2 * f, 0.1 * f}, {2 * f, 10 * f, 0.2 * f}, {10 * f, 20 * f, 0.2 * f}, {20 * f, 30 * f, 0.5 * f},
            {30 * f, 40 * f, 0.5 * f}};
}

std::vector<Range> meister_ranges(double f) {
    return {{0.33 * f, 2 * f, 0.1 * f}, {2 * f, 10 * f, 0.2 * f}, {10 * f, 20 * f, 0.2 * f}, {20 * f, 40 * f, 0.5 * f}};
}

std::vector<Range> interharmonic_ranges(double f) {
    return {{f == 50.0 ? 16.0 : 20.0, 2 * f, 0.1 * f}, {2 * f, 10 * f, 0.2 * f}, {10 * f, 15 * f, 0.2 * f},
            {15 * f, 20 * f, 0.2 * f}, {20 * f, 40 * f, 0.5 * f}};
}

int g_range_index = 0;

void set_range(const Range& r, double level) {
    const ImmunitySettings& s = settings();
    g_ih_sweep.frequency = g_ih_sweep.range_start = r.start;
    g_ih_sweep.range_end = r.end;
    g_ih_sweep.step = r.step;
    g_ih_sweep.sweep_end = 40 * s.frequency;
    g_ih_sweep.voltage = level / 100.0 * s.nominal_voltage;
}

double period_of(const Range& r, double sweep_time) { return sweep_time / ((r.end - r.start) / r.step + 1.0); }

int first_range(const double* levels, int count) {
    for (int i = 0; i < count; ++i)
        if (levels[i] != IH_NOT_TESTED) return i;
    return -1;
}

// The next step's frequency, ending each range exactly on its end.
void advance_frequency() {
    g_ih_sweep.frequency += g_ih_sweep.step;
    if (g_ih_sweep.frequency > g_ih_sweep.range_end - 1e-6) g_ih_sweep.frequency = g_ih_sweep.range_end;
}

// ---- Harmonic orders

std::string definition(const IhHarmonicCursor& h) {
    return dips_printf("harmse,%d,%0.2f,%0.2f;\n", h.next_order, h.next_level, h.next_phase);
}

// Stages the next order on the open link; posts the window 1069 when none is left.
void stage_next_order(HWND window) {
    IhHarmonicCursor h;
    {
        std::lock_guard<std::mutex> hold(g_harmonic_lock);
        h = g_ih_harmonic;
    }
    if (h.next_level == IH_NOT_TESTED) {
        g_orders_done = true;
        PostMessageA(window, WM_COMMAND, IH_CMD_PHASE_EXPIRED, 0);
        return;
    }
    h.order = h.next_order;
    h.level = h.next_level;
    h.phase = h.next_phase;
    send("harmse,clear;\n");
    Sleep(100);
    h.staged_frequency = h.frequency;
    if (h.order <= 9 && harmonic_level_of(h.order) >= 3.0 && h.phase == 0.0) {
        h.next_phase = 180.0;
    } else {
        h.next_order = h.order + 1;
        while (harmonic_level_of(h.next_order) == IH_NOT_TESTED && h.next_order <= h.last_order) ++h.next_order;
        h.next_phase = 0.0;
        h.next_level = harmonic_level_of(h.next_order);
    }
    {
        std::lock_guard<std::mutex> hold(g_harmonic_lock);
        const double shown = g_ih_harmonic.display_frequency;
        g_ih_harmonic = h;
        g_ih_harmonic.display_frequency = shown;
    }
    if (h.next_level == IH_NOT_TESTED) {
        g_orders_done = true;
        PostMessageA(window, WM_COMMAND, IH_CMD_PHASE_EXPIRED, 0);
    }
}

void order_thread(HWND window) {
    const std::uint64_t start = clock_ms();
    while (clock_ms() - start < kOrderStageMs && g_ih_stage_state == 2) Sleep(20);
    if (g_ih_stage_state != 2) return;
    LinkGroup link;
    stage_next_order(window);
    IhHarmonicCursor h;
    {
        std::lock_guard<std::mutex> hold(g_harmonic_lock);
        h = g_ih_harmonic;
    }
    if (h.next_order <= h.last_order && h.next_level != IH_NOT_TESTED) send_times(definition(h), 3);
}

void apply_order(HWND window) {
    {
        LinkGroup link;
        send_times("harmse,start\n", 3);
    }
    {
        std::lock_guard<std::mutex> hold(g_harmonic_lock);
        IhHarmonicCursor& h = g_ih_harmonic;
        h.display_frequency = h.staged_frequency;
        h.order = h.next_order;
        h.level = h.next_level;
        h.phase = h.next_phase;
    }
    ih_status_harmonics(g_ih_stage_state);
    launch([window] { order_thread(window); });
}

void clear_order() {
    LinkGroup link;
    send("amplitude,ch1b,0\n");
    if (ih_three_phase_kind()) {
        send("amplitude,ch2b,0\n");
        send("amplitude,ch3b,0\n");
    }
}

// ---- Start threads

// The thread's 1069 carries its launch number, negative, where a timer's carries its entry id.
void start_thread(HWND window, std::function<void()> body) {
    stamp_date();
    ih_clear_timers();
    g_link_failed = false;
    g_last_source_check = clock_ms();
    g_setup_failed = false;
    g_no_harmonics = false;
    const int launch_number = ++g_start_launches;
    g_start_awaited = launch_number;
    launch([window, launch_number, body = std::move(body)] {
        body();
        SendMessageA(window, WM_COMMAND, IH_CMD_PHASE_EXPIRED, static_cast<LPARAM>(-launch_number));
    });
}

// After the commands that get no reply, a check tells a source that is there from one that is
// gone before the set-up spends its tries on it. The engine tells the engineer: no box is raised
// on this thread.
void check_and_set_up() {
    if (!source_check()) return;
    if (!ih_source_setup(true)) g_setup_failed = true;
}

void thread_harmonics(HWND window) {
    LinkGroup link;
    send("mode,harm\n");
    send("*ESR?;\n");
    if (!read_event_status()) return;
    send("harmse,clear;\n");
    send("*ESR?;\n");
    if (!read_event_status()) return;
    int order = 2;
    {
        std::lock_guard<std::mutex> hold(g_harmonic_lock);
        g_ih_harmonic = IhHarmonicCursor{};
    }
    while (harmonic_level_of(order) == IH_NOT_TESTED && order <= 40) ++order;
    if (order > 40) {
        g_no_harmonics = true;
        return;
    }
    {
        std::lock_guard<std::mutex> hold(g_harmonic_lock);
        g_ih_harmonic.order = order;
        g_ih_harmonic.frequency = settings().frequency;
        g_ih_harmonic.next_order = 0;
        g_ih_harmonic.next_level = 0.0;
    }
    stage_next_order(window);
    IhHarmonicCursor h;
    {
        std::lock_guard<std::mutex> hold(g_harmonic_lock);
        g_ih_harmonic.display_frequency = g_ih_harmonic.frequency;
        h = g_ih_harmonic;
    }
    if (h.next_order <= h.last_order) send_times(definition(h), 3);
}

// ---- Engines

void empty_time_lines() {
    for (int id : {18963, 18964, 18965, 18966}) set_text(id, "");
}

// A source that went away stops the stage: its timers and threads end, an unfinished stage goes
// back to idle without a verdict (a finished one keeps its own), the output stays shown as last
// confirmed, and the engineer hears of it once. False while the link holds. On a start thread's
// own 1069 that thread waits for this call and no other runs, so there is nothing to join.
bool stop_if_source_lost(HWND window, bool join_threads) {
    if (!g_link_failed) return false;
    ih_clear_timers();
    ih_forget_start();
    if (g_ih_stage_state < ih_finished_threshold(g_ih_page)) g_ih_stage_state = 0;
    if (join_threads) ih_join_threads();
    g_link_failed = false;
    g_setup_failed = false;
    empty_time_lines();
    // Besides a sequence, a stage leaves harmonic content on the output: the generator mode
    // ends it, as Cancel does.
    source_lost_message(window, "the test stage has been stopped.", "STOP;STOP\nmode,gen\n", finish_page);
    return true;
}

// On a start thread's 1069: its set-up was refused, so the part ends, the source is put back to
// its generator mode, and the window stays usable; or the source went away and stops the stage.
bool part_failed(HWND window, int back_to) {
    if (stop_if_source_lost(window, false)) return true;
    if (!g_setup_failed.exchange(false)) return false;
    ih_clear_timers();
    g_ih_stage_state = source_ready_for_run() ? back_to : 0;
    message(nullptr, "Unable to setup source, restart the source and try again", "Setup Failed", MB_OK);
    ih_send_mode_gen();
    empty_time_lines();
    finish_page();
    return true;
}

void engine_flat_curve(HWND window) {
    const int s = g_ih_stage_state;
    if ((s == 1 || s == 4) && part_failed(window, s)) return;
    switch (s) {
    case 1:
        ih_clear_timers();
        send_flat_curve();
        confirm_source();
        arm_phase(window, 120000);
        g_ih_stage_state = 2;
        break;
    case 2:
        ih_send_mode_gen();
        arm_phase(window, 10000);
        g_ih_stage_state = 3;
        break;
    case 3: g_ih_stage_state = 4; break;
    case 4:
        send_overswing();
        send_harmse_start();
        confirm_source();
        arm_phase(window, 120000);
        g_ih_stage_state = 5;
        break;
    case 5:
        ih_send_overswing_end();
        arm_phase(window, 10000);
        g_ih_stage_state = 6;
        select_first_verdict(g_immunity_settings.combination);
        break;
    default: break;
    }
    empty_time_lines();
    finish_page();
}

// One engine for the sweep in frequency and the Meister curve: range after range.
void engine_sweep(HWND window, bool meister) {
    ImmunitySettings& s = g_immunity_settings;
    const int count = meister ? 4 : 5;
    const double* levels = meister ? s.meister_levels : s.sweep_levels;
    const double* times = meister ? kMeisterTimes : kSweepTimes;
    const std::vector<Range> ranges = meister ? meister_ranges(s.frequency) : sweep_ranges(s.frequency);
    ImmunityStage& stage = meister ? s.meister : s.sweep;
    auto send_step = [meister] {
        send_harmon(meister ? ih_meister_voltage() : g_ih_sweep.voltage, g_ih_sweep.frequency);
    };
    auto finish = [&] {
        g_ih_stage_state = 4;
        select_first_verdict(stage);
    };
    const int st = g_ih_stage_state;
    if (st == 1 && part_failed(window, 1)) return;
    switch (st) {
    case 1: {
        ih_clear_timers();
        g_range_index = first_range(levels, count);
        if (g_range_index < 0) {
            finish();
            finish_page();
            return;
        }
        set_range(ranges[static_cast<std::size_t>(g_range_index)], levels[g_range_index]);
        send_step();
        arm_run_clock(window);
        arm_step(window, period_of(ranges[static_cast<std::size_t>(g_range_index)], times[g_range_index]));
        g_ih_stage_state = 2;
        break;
    }
    case 2:
        if (g_range_index >= count - 1) {
            ih_send_mode_gen();
            finish();
            break;
        }
        ++g_range_index;
        set_range(ranges[static_cast<std::size_t>(g_range_index)], levels[g_range_index]);
        if (levels[g_range_index] == IH_NOT_TESTED) {
            SendMessageA(window, WM_COMMAND, IH_CMD_PHASE_EXPIRED, 0);
            return;
        }
        send_step();
        arm_step(window, period_of(ranges[static_cast<std::size_t>(g_range_index)], times[g_range_index]));
        break;
    case 3:
        g_ih_stage_state = 2;
        arm_step(window, period_of(ranges[static_cast<std::size_t>(g_range_index)], times[g_range_index]));
        break;
    default: break;
    }
    for (int id : {18963, 18964}) set_text(id, "");
    if (meister) ih_status_meister(g_ih_stage_state);
    else ih_status_sweep(g_ih_stage_state);
    finish_page();
}

void engine_harmonics(HWND window) {
    ImmunitySettings& s = g_immunity_settings;
    const std::vector<Range> ranges = interharmonic_ranges(s.frequency);
    const bool no_interharmonics = first_range(s.interharmonic_levels, 5) < 0;
    auto finish = [&] {
        g_ih_stage_state = 7;
        select_first_verdict(s.individual);
    };
    const int st = g_ih_stage_state;
    if ((st == 1 || st == 5) && part_failed(window, st)) return;
    switch (st) {
    case 1:
        ih_clear_timers();
        if (g_no_harmonics.exchange(false)) {
            g_ih_stage_state = 5;
            break;
        }
        g_harmonic_off = false;
        g_orders_done = false;
        g_ih_stage_state = 2;
        apply_order(window);
        arm_run_clock(window);
        arm_step(window, kHarmonicCycleMs);
        break;
    case 2:
        // Only the order thread's own word ends the harmonic part; a post left from a cancelled
        // run does not end the next one.
        if (!g_orders_done.exchange(false)) return;
        ih_clear_timers();
        g_ih_stage_state = 4;
        ih_join_threads();
        ih_end_harmonic_part();
        if (no_interharmonics) {
            finish();
        } else {
            arm_phase(window, 10000);
        }
        break;
    case 4: g_ih_stage_state = 5; break;
    case 5:
        ih_clear_timers();
        g_range_index = first_range(s.interharmonic_levels, 5);
        if (g_range_index < 0) {
            finish();
            finish_page();
            return;
        }
        set_range(ranges[static_cast<std::size_t>(g_range_index)], s.interharmonic_levels[g_range_index]);
        g_interharmonic_off = false;
        send_harmon(g_ih_sweep.voltage, g_ih_sweep.frequency);
        arm_run_clock(window);
        arm_step(window, kHarmonicCycleMs);
        g_ih_stage_state = 6;
        break;
    case 6:
        if (g_range_index >= 4) {
            ih_send_mode_gen();
            finish();
            break;
        }
        ++g_range_index;
        set_range(ranges[static_cast<std::size_t>(g_range_index)], s.interharmonic_levels[g_range_index]);
        if (s.interharmonic_levels[g_range_index] == IH_NOT_TESTED) {
            SendMessageA(window, WM_COMMAND, IH_CMD_PHASE_EXPIRED, 0);
            return;
        }
        g_interharmonic_off = false;
        send_harmon(g_ih_sweep.voltage, g_ih_sweep.frequency);
        arm_step(window, kHarmonicCycleMs);
        break;
    default: break;
    }
    empty_time_lines();
    ih_status_harmonics(g_ih_stage_state);
    finish_page();
}

std::string elapsed_text(std::int64_t lparam, std::int64_t correction) {
    return ih_countdown_text(correction - lparam);
}

// The states in which a stage plays something on the source or holds it for the next part.
bool drives_source(int page, int state) {
    switch (page) {
    case IH_PAGE_FLAT_CURVE: return state == 2 || state == 3 || state == 5;
    case IH_PAGE_SWEEP: return state == 2 || state == 3;
    case IH_PAGE_INDIVIDUAL: return state == 2 || state == 4 || state == 6;
    case IH_PAGE_MEISTER: return state == 2;
    default: return false;
    }
}

// A running stage holds for long stretches with no reply to tell that the source is still
// there, so it asks now and then, on the window's own turn rather than the timer's.
void schedule_source_check() {
    if (!drives_source(g_ih_page, g_ih_stage_state)) return;
    if (clock_ms() - g_last_source_check < kSourceCheckIntervalMs) return;
    g_last_source_check = clock_ms();
    PostMessageA(ui_ih_window(), WM_COMMAND, IH_CMD_SOURCE_CHECK, 0);
}

}  // namespace

// ---- Shared routines

void ih_check_source(HWND window) {
    if (!drives_source(g_ih_page, g_ih_stage_state) || ih_start_pending()) return;
    confirm_source();
    stop_if_source_lost(window, true);
}

bool ih_start_pending() { return g_start_awaited != 0; }

void ih_forget_start() { g_start_awaited = 0; }

void ih_stop_timers() {
    if (g_ih_phase_timer > 0) timer_oneshot_remove(timer_oneshot_service(), g_ih_phase_timer);
    if (g_ih_step_timer > 0) timer_periodic_remove(timer_periodic_service(), g_ih_step_timer);
}

void ih_clear_timers() {
    ih_stop_timers();
    g_ih_phase_timer = -1;
    g_ih_step_timer = -1;
}

void ih_join_threads() {
    if (platform::ui_thread::is_current())
        platform::ui_thread::wait_serving([] { return g_threads_running == 0; }, INFINITE);
    std::lock_guard<std::mutex> hold(g_threads_lock);
    for (std::thread& t : g_threads)
        if (t.joinable()) t.join();
    g_threads.clear();
}

bool ih_source_setup(bool quiet) {
    const ImmunitySettings& s = settings();
    SourceApplyRequest request;
    request.member = SourceApplyMember::harmonics_immunity;
    request.frequency_hz = s.frequency;
    request.amplitude[0] = request.amplitude[1] = request.amplitude[2] = s.nominal_voltage;
    request.window_three_phase = ih_three_phase_kind();
    request.link_held = true;
    request.quiet = quiet;
    const LinkExchange exchange(&g_source_link);
    return source_apply_and_verify(request);
}

void ih_stage_entry_setup() {
    if (!source_connected()) return;
    {
        LinkGroup link;
        ih_source_setup();
    }
    // The set-up says itself when it fails; no stage runs yet to be stopped.
    g_link_failed = false;
}

IhHarmonicCursor ih_harmonic_snapshot() {
    std::lock_guard<std::mutex> hold(g_harmonic_lock);
    return g_ih_harmonic;
}

void ih_send_mode_gen() {
    LinkGroup link;
    send("mode,gen\n");
}

void ih_send_overswing_end() {
    LinkGroup link;
    send("harmse,clear;\n");
    Sleep(200);
    send("mode,gen\n");
}

void ih_end_harmonic_part() {
    LinkGroup link;
    ih_source_setup();
    send("harmse,clear;*ESR?;\n");
    if (read_event_status()) send("mode,dual\n");
}

void ih_test_dates_forget(const TestDate& stored) { g_stage_run_dates.open(stored); }

void ih_test_date_sync() { g_test_date = g_stage_run_dates.sync(); }

void ih_start_first_part(HWND window) {
    switch (g_ih_page) {
    case IH_PAGE_FLAT_CURVE:
        start_thread(window, [] {
            LinkGroup link;
            send("MODE,IEC61000\n");
            source_check();
        });
        break;
    case IH_PAGE_SWEEP:
        start_thread(window, [] {
            LinkGroup link;
            send("mode,dual\n");
            check_and_set_up();
        });
        break;
    case IH_PAGE_INDIVIDUAL: start_thread(window, [window] { thread_harmonics(window); }); break;
    case IH_PAGE_MEISTER:
        start_thread(window, [] {
            LinkGroup link;
            send("mode,dual\n");
            source_check();
        });
        break;
    default: break;
    }
}

void ih_start_second_part(HWND window) {
    if (g_ih_page == IH_PAGE_FLAT_CURVE) {
        start_thread(window, [] {
            LinkGroup link;
            send("mode,harm\n");
            send("harmse,clear;\n");
            Sleep(200);
            send_times("harmse,start\n", 2);
            check_and_set_up();
        });
    } else if (g_ih_page == IH_PAGE_INDIVIDUAL) {
        start_thread(window, [] {
            LinkGroup link;
            send("mode,dual\n");
            check_and_set_up();
        });
    }
}

// ---- Commands of the timer services, by stage page

namespace {

// States in which a stage waits for its start thread before anything else may move it.
bool awaits_start_thread(int page, int state) {
    switch (page) {
    case IH_PAGE_FLAT_CURVE: return state == 1 || state == 4;
    case IH_PAGE_INDIVIDUAL: return state == 1 || state == 5;
    case IH_PAGE_SWEEP:
    case IH_PAGE_MEISTER: return state == 1;
    default: return false;
    }
}

}  // namespace

void ih_stage_engine(HWND window, std::int64_t source) {
    if (source > 0) {
        // A one-shot timer's expiry: only the current entry's counts.
        if (source != g_ih_phase_timer) return;
    } else if (source < 0) {
        if (-source != g_start_awaited) return;  // a cancelled start thread
        g_start_awaited = 0;
    } else if (g_start_awaited != 0 || awaits_start_thread(g_ih_page, g_ih_stage_state)) {
        return;
    }
    switch (g_ih_page) {
    case IH_PAGE_FLAT_CURVE: engine_flat_curve(window); break;
    case IH_PAGE_SWEEP: engine_sweep(window, false); break;
    case IH_PAGE_INDIVIDUAL: engine_harmonics(window); break;
    case IH_PAGE_MEISTER: engine_sweep(window, true); break;
    default: break;
    }
    stop_if_source_lost(window, source >= 0);
}

void ih_step(HWND window, int command) {
    if (command != g_step_command || g_ih_step_timer <= 0) return;
    const int page = g_ih_page;
    const int s = g_ih_stage_state;
    if (page == IH_PAGE_SWEEP || page == IH_PAGE_MEISTER) {
        if (s != 2) return;
        if (g_ih_sweep.frequency != g_ih_sweep.range_end) {
            advance_frequency();
            send_harmon(page == IH_PAGE_MEISTER ? ih_meister_voltage() : g_ih_sweep.voltage, g_ih_sweep.frequency);
            if (page == IH_PAGE_MEISTER) ih_status_meister(s);
            else ih_status_sweep(s);
        } else {
            remove_step_timer();
            SendMessageA(window, WM_COMMAND, IH_CMD_PHASE_EXPIRED, 0);
        }
    } else if (page == IH_PAGE_INDIVIDUAL) {
        if (s == 2) {
            // A late order thread must stage the next order before it is applied, and a busy
            // moment that missed the last second's switch-off still switches off first.
            ih_join_threads();
            if (g_orders_done || g_ih_stage_state != 2) return;
            if (!g_harmonic_off) clear_order();
            g_harmonic_off = false;
            apply_order(window);
        } else if (s == 6) {
            if (!g_interharmonic_off) send_harmon(0.0, 0.0);
            if (g_ih_sweep.frequency == g_ih_sweep.range_end) {
                remove_step_timer();
                SendMessageA(window, WM_COMMAND, IH_CMD_PHASE_EXPIRED, 0);
                return;
            }
            advance_frequency();
            g_interharmonic_off = false;
            send_harmon(g_ih_sweep.voltage, g_ih_sweep.frequency);
        }
        ih_status_harmonics(g_ih_stage_state);
    }
    stop_if_source_lost(window, true);
}

void ih_show_step_progress(std::int64_t lparam) {
    const int page = g_ih_page;
    const int s = g_ih_stage_state;
    if (page == IH_PAGE_SWEEP || page == IH_PAGE_MEISTER) {
        if (s == 2) {
            set_text(18965, "Frequency change in:");
            set_text(18966, ih_countdown_text(lparam));
        } else if (s == 3) {
            set_text(18965, "");
            set_text(18966, "");
        }
        return;
    }
    if (page != IH_PAGE_INDIVIDUAL || (s != 2 && s != 6)) return;
    const std::uint64_t left = static_cast<std::uint64_t>(lparam);
    bool& off = s == 2 ? g_harmonic_off : g_interharmonic_off;
    // The last second of each step is off, switched once.
    if (left <= 1000 && !off) {
        off = true;
        if (s == 2) clear_order();
        else send_harmon(0.0, 0.0);
    } else if (left > 1000) {
        off = false;
    }
    set_text(18965, s == 2 ? "Harmonic Changes in:" : "Frequency Changes in:");
    set_text(18966, dips_printf(left < 1000 ? "%s (OFF)" : "%s (ON)", ih_countdown_text(lparam).c_str()));
    stop_if_source_lost(ui_ih_window(), true);
}

void ih_show_time(std::int64_t lparam) {
    schedule_source_check();
    const int page = g_ih_page;
    const int s = g_ih_stage_state;
    switch (page) {
    case IH_PAGE_FLAT_CURVE: {
        const char* caption = s == 2 ? "Flat Curve time remaining:" : s == 3 ? "Overswing available in:" : s == 5 ? "Overswing time remaining:" : nullptr;
        if (!caption) return;
        set_text(18963, caption);
        set_text(18964, ih_countdown_text(lparam));
        return;
    }
    case IH_PAGE_SWEEP:
        if (s == 2) {
            if (g_pause_mark != 0) {
                g_pause_correction += lparam - g_pause_mark;
                g_pause_mark = 0;
            }
            if (g_pause_correction < lparam) g_pause_correction = 0;
            set_text(18963, "Elapsed Time:");
            set_text(18964, elapsed_text(lparam, g_pause_correction));
        } else if (s == 3) {
            if (g_pause_mark == 0) g_pause_mark = lparam;
            set_text(18963, "Paused");
            set_text(18964, "");
        }
        return;
    case IH_PAGE_INDIVIDUAL:
        if (s == 2 || s == 6) {
            set_text(18963, "Elapsed Time:");
            set_text(18964, elapsed_text(lparam, 0));
            if (s == 2) ih_status_harmonics(s);
        } else if (s == 4) {
            set_text(18963, "Interharm. Available in:");
            set_text(18964, ih_countdown_text(lparam));
        }
        return;
    case IH_PAGE_MEISTER:
        if (s == 2) {
            set_text(18963, "Elapsed Time:");
            set_text(18964, elapsed_text(lparam, 0));
        }
        return;
    default: return;
    }
}
