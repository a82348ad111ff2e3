// The harmonics measurement thread: puts the analyser into its fluctuating-harmonics measurement,
// reads one block per window and posts it, then stops the measurement.
#include "testrun/harm_measure.h"

#include <cstdlib>
#include <memory>

#include "app/dates.h"
#include "app/timer_services.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "files/demo_test_file.h"
#include "testrun/harm_demo.h"
#include "testrun/harm_run.h"
#include "wizard/multipart_settings.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr DWORD BLOCK_REPLY_TIMEOUT_MS = 500;
constexpr DWORD END_REPLY_TIMEOUT_MS = 1000;
constexpr int DATA_BITS = 0x07;
// An untimed run's timer never ends; its ticks only drive the elapsed-time label.
constexpr double UNTIMED_DELAY_MS = 4294967295.0;

void send_to_analyser(const char* command) { comms_send(command, &g_analyser_link); }

bool multi_part() { return g_multi_part_settings.multi_part != 0; }

int part_count() { return g_multi_part_settings.fourth_part ? 4 : 3; }

bool analyser_has_data() {
    send_to_analyser("dav?\n");
    char reply[32] = {};
    comms_read_line(reply, sizeof reply, &g_analyser_link);
    const int v = std::atoi(reply);
    return v > 0 && (v & DATA_BITS) != 0;
}

void read_line_unexamined() {
    char reply[128];
    comms_read_line(reply, sizeof reply, &g_analyser_link);
}

void stop_sequence() {
    send_to_analyser("stop\n");
    send_to_analyser(kDc4Command);
    send_to_analyser("stop\n");
    Sleep(10);
    send_to_analyser("stop\n");
    const int retries = g_harm_start_retries;
    if (retries == 0 || retries == 5) send_to_analyser("fast,off\n");
    send_to_analyser("*esr?\n");
    read_line_unexamined();
    for (int i = 0; i < 5; ++i) send_to_analyser("resolu,normal\n");
    send_to_analyser("*esr?\n");
    read_line_unexamined();
}

bool read_phase(HarmonicSample& into) {
    return comms_read_values(into.values, HARM_VALUE_COUNT, &g_analyser_link, 1) == HARM_VALUE_COUNT;
}

} // namespace

void harm_register_run_timer(HarmMeasureControl* control) {
    TimerService* service = timer_oneshot_service();
    HWND window = control->window;
    std::int32_t entry = 0;
    if (g_harmonics_settings.Timed != 1) {
        const float delay = g_harmonics_settings.Duration * 60.0f * 1000.0f + 50.0f;
        entry = timer_oneshot_add_countdown(service, delay, window, CMD_RUN_TIME_UP, window, CMD_ELAPSED_TICK,
                                            ui_find_control(ID_TIME_LEFT), true, true, false);
    } else {
        entry = timer_oneshot_add_progress(service, UNTIMED_DELAY_MS, window, 0, window, CMD_ELAPSED_TICK, true,
                                           false);
    }
    control->timer_entry = entry;
}

std::uint64_t test_clock_ms() { return clock_ms(); }

std::uint64_t local_time_stamp_ms() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DateTime t{now.wYear, now.wMonth, now.wDayOfWeek, now.wDay, now.wHour, now.wMinute, now.wSecond,
               now.wMilliseconds};
    return datetime_to_ms(&t, true);
}

namespace {

// One window read and posted; false when the analyser gave no complete block.
bool read_window(HarmMeasureControl* control, std::uint32_t run) {
    auto post = std::make_unique<HarmWindowPost>();
    post->run = run;
    const bool three_phase = kind_is_three_phase(g_test_kind);
    if (three_phase) {
        send_to_analyser("FLUCTU,PHASE1,CURRCF?;FLUCTU,PHASE3,CURRCF?;FLUCTU,PHASE2,CURRCF?\n");
        // Replies come in the order asked: phases 1, 3, 2.
        const bool ok = read_phase(post->records[0]) && read_phase(post->records[2]) && read_phase(post->records[1]);
        if (!ok) {
            send_to_analyser(kDc4Command);
            return false;
        }
        post->phases = 3;
    } else {
        send_to_analyser("FLUCTU,CURRCF?\n");
        if (!read_phase(post->records[0])) {
            send_to_analyser(kDc4Command);
            return false;
        }
        post->phases = 1;
    }
    const std::uint64_t stamp = local_time_stamp_ms() + static_cast<std::uint64_t>(g_harm_part_time_offset);
    for (int p = 0; p < post->phases; ++p) post->records[p].time_ms = stamp;
    const int command = three_phase ? CMD_SAMPLES_3PH : CMD_SAMPLE_1PH;
    if (PostMessageA(control->window, WM_COMMAND, static_cast<WPARAM>(command),
                     reinterpret_cast<LPARAM>(post.get())))
        post.release();
    return true;
}

} // namespace

int harm_read_block(HarmMeasureControl* control) {
    read_window(control, control->run);
    return 0;
}

DWORD WINAPI harm_measure_thread(LPVOID parameter) {
    HarmMeasureControl* control = static_cast<HarmMeasureControl*>(parameter);
    if (!g_analyser_link.connected) return demo_without_analyser() ? harm_demo_replay(control) : 0;
    const std::uint32_t run = control->run;
    if (comms_open_close(LINK_OPEN, &g_analyser_link) != 0) return static_cast<DWORD>(-1);
    comms_set_timeout(BLOCK_REPLY_TIMEOUT_MS, &g_analyser_link);
    while (harm_run_goes_on(*control, run) && !analyser_has_data()) {
    }
    comms_drain(&g_analyser_link, 100);
    send_to_analyser(kDc4Command);
    send_to_analyser("resolu,binary\n");
    Sleep(100);
    if (multi_part()) {
        g_harm_part_time_offset -= static_cast<std::int64_t>(test_clock_ms());
        const bool averaged = g_harm_part <= 3 || (g_harm_part == 4 && g_multi_part_settings.include_in_average);
        send_to_analyser(averaged ? "IEC61000,FLUCTU,NORMAL\n" : "IEC61000,FLUCTU,MAGNITUDE\n");
    }
    Sleep(100);
    send_to_analyser("IEC61000,FLUCTU,THDS\n");
    if (!multi_part() || g_harm_part == 1) {
        g_harm_part_time_offset = 0;
        send_to_analyser("START\n");
    }
    send_to_analyser("fast,on\n");
    if (control->timer_entry == 0) harm_register_run_timer(control);
    int missed = 0;
    bool reported = false;
    while (harm_run_goes_on(*control, run)) {
        send_to_analyser("NEWLOCK\n");
        missed = read_window(control, run) ? 0 : missed + 1;
        if (missed >= HARM_SILENT_WINDOW_LIMIT && !reported) {
            comms_log_write("*****     Instrument stopped sending measurements     *****\n");
            PostMessageA(control->window, WM_COMMAND, CMD_DEVICE_LOST, static_cast<LPARAM>(run));
            reported = true;
        }
        // A link that fails at once must not spin while the window ends the run.
        if (missed > 0) Sleep(10);
    }
    // A thread the end of its run gave up waiting for: a later run has the analyser now.
    if (control->run != run) return 0;
    comms_set_timeout(END_REPLY_TIMEOUT_MS, &g_analyser_link);
    send_to_analyser("HOLD,OFF\n");
    if (!multi_part() || g_harm_part >= part_count()) {
        stop_sequence();
    } else {
        for (int i = 0; i < 3; ++i) send_to_analyser("IEC61000,FLUCTU,NONE\n");
    }
    comms_open_close(LINK_CLOSE, &g_analyser_link);
    return 0;
}
