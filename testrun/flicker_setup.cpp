// The analyser's flicker set-up: application, measurement command by firmware, ranges,
// frequency lock, reply format and wiring, posting progress to the "Setting Up" dialog.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/setting_up.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_page.h"
#include "comms/source_settings.h"
#include "testrun/harm_setup.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_run.h"
#include "testrun/setup_replies.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr int DATA_BITS = 0x07;
// At one query per 200 ms the 30 s bound allows at most about 150 status queries, fewer by the
// time each query takes. A cancel during the pause is noticed only after it.
constexpr DWORD STATUS_POLL_MS = 200;
// The status waits end on the awaited status, on cancel, or after this long.
constexpr DWORD STATUS_WAIT_MS = 30000;

void send(const char* command) { comms_send(command, &g_analyser_link); }

void post(const SettingUpTask* task, int command, LPARAM value) {
    PostMessageA(task->dialog, WM_COMMAND, static_cast<WPARAM>(command), value);
}

// The status is shared through an atomic, and -1 in it is the cancel mark. The set-up thread
// itself stores nothing there but 1, at the end.
bool cancelled(const SettingUpTask* task) { return task->status->load() == -1; }

// True once the analyser reported data; false when cancelled, past the bound or once the analyser
// counts as gone.
bool wait_for_data(const SettingUpTask* task) {
    const std::uint64_t end = clock_ms() + STATUS_WAIT_MS;
    while (!cancelled(task) && !setup_analyser_gone()) {
        char reply[32];
        // A failed query counts as 0, so the wait goes on. The v > 0 test keeps out negative
        // numbers, whose low bits may be set too. A reply of "8" gives 8 & 7 = 0 and waits on;
        // "10" gives 2 and ends the wait.
        const int v = setup_query("dav?\n", reply, sizeof reply) ? std::atoi(reply) : 0;
        if (v > 0 && (v & DATA_BITS) != 0) return true;
        // Checked after the query, so the analyser is asked at least once before the wait gives
        // up.
        if (clock_ms() >= end) {
            comms_log_write("Flicker set-up: the analyser reported no data in time\n");
            return false;
        }
        Sleep(STATUS_POLL_MS);
    }
    return false;
}

// Any value but 2 and 3 falls back to "VOLTAG", so an unset or unknown setting still makes a
// complete command.
const char* measure_type_text(int v) {
    switch (v) {
    case 2: return "CURREN";
    case 3: return "INPUT";
    default: return "VOLTAG";
    }
}

const char* measure_mode_text(int v) {
    switch (v) {
    case 1: return "NONE";
    case 3: return "MANUAL";
    case 4: return "ATTEND";
    default: return "NORMAL";
    }
}

// False tells the thread to return at once. On a cancel the end message has already been posted
// here, so the caller must not post it again.
bool step_done(const SettingUpTask* task) {
    if (cancelled(task)) {
        post(task, CMD_SETUP_ENDED, 0);
        return false;
    }
    if (setup_stopped_for_silence(task)) return false;
    post(task, CMD_SETUP_TASK_DONE, 0);
    Sleep(100);
    return true;
}

// flicker_current_range() runs while the command is built, so the stored current settings are
// aligned before their value is sent.
void send_ranges() {
    char command[64];
    std::snprintf(command, sizeof command, "RANGE,%s,%s,%d\n", "CH2", "MANUAL", flicker_current_range());
    send(command);
    std::snprintf(command, sizeof command, "RANGE,%s,%s,%d\n", "CH1", "MANUAL", g_source_voltage_range);
    send(command);
}

// A mode other than 1, 2 or 3 sends nothing and leaves the analyser's lock as it is. Mode 2 sends
// "FQLOCK,CONSTANT,50.00;", mode 3 the same with 60.00.
void send_frequency_lock() {
    if (g_source_frequency_mode == 1) {
        send("FQLOCK,OFF;\n");
    } else if (g_source_frequency_mode == 2 || g_source_frequency_mode == 3) {
        char command[48];
        std::snprintf(command, sizeof command, "FQLOCK,CONSTANT,%0.2f;\n", g_source_frequency_mode == 2 ? 50.0 : 60.0);
        send(command);
    }
}

const char* wiring_command() {
    switch (flicker_phase_count(g_test_kind)) {
    case 3: return "WIRING,3PH3WA\n";
    case 2: return "WIRING,2PHASE\n";
    default: return "WIRING,SINGLE\n";
    }
}

} // namespace

int flicker_current_range() {
    FlickerSettings& s = g_flicker_settings;
    // Both settings go in by pointer and may be changed, so the range is read only after this
    // call.
    align_current_range(&s.Current, &s.LowCurrent);
    return s.Current;
}

std::string flicker_measure_command(int major, int minor) {
    const FlickerSettings& s = g_flicker_settings;
    // The minor number is compared as a whole number, not as decimals: 2.107 and 3.0 take the
    // newer form, 2.99 and 2.20 the older.
    const bool newer = major > 2 || (major == 2 && minor >= 107);
    const float minutes = s.Minutes;
    // Newer firmware gets the length in steps of ten seconds plus 32, older firmware in whole
    // minutes. For 2.5 minutes that is floor(15) + 32 = 47 against 2.
    const int length = newer ? static_cast<int>(std::floor(minutes * 60.0f / 10.0f)) + 32
                             : static_cast<int>(std::floor(minutes));
    // The sign carries the ignore box: a PLT of 12 is sent as -12 when Plt is ignored.
    const int count = flicker_box_ticked(s.IgnorePLT) ? -s.PLT : s.PLT;
    char command[128];
    if (g_ztest_enabled)
        std::snprintf(command, sizeof command, "IEC610,%s,%s,%d,%d,%f\n", measure_type_text(s.MeasureType),
                      measure_mode_text(s.MeasureMode), length, count, flicker_zref_ratio());
    else
        std::snprintf(command, sizeof command, "IEC610,%s,%s,%d,%d\n", measure_type_text(s.MeasureType),
                      measure_mode_text(s.MeasureMode), length, count);
    return command;
}

// The task must outlive this thread, which neither copies nor frees it. Status texts are posted as
// bare pointers, and the dialog may read them after PostMessageA has returned, so they must be
// string literals or live as long.
DWORD WINAPI flicker_setup_thread(LPVOID parameter) {
    auto* task = static_cast<SettingUpTask*>(parameter);
    post(task, CMD_SETUP_STATUS, reinterpret_cast<LPARAM>("Preparing instrument for setup"));
    post(task, CMD_SETUP_TASK_COUNT, 0);
    int attempts = 0;
    while (attempts < 3 && !setup_analyser_gone()) {
        ++attempts;
        send(kDc4Command);
        send("APPLIC,IEC610,FLICKE\n");
        const bool ok = setup_esr_ok();
        Sleep(200);
        if (ok) break;
    }
    // The result is not used here. A cancel during this wait is acted on by the first step_done
    // below.
    wait_for_data(task);
    if (setup_stopped_for_silence(task)) return 0;
    post(task, CMD_SETUP_STATUS, reinterpret_cast<LPARAM>("Sending setup commands to instrument..."));
    post(task, CMD_SETUP_TASK_COUNT, 2);
    // The counter runs on from the loop above: one try used there leaves four here, three used
    // leave two.
    while (attempts < 5 && !setup_analyser_gone()) {
        ++attempts;
        send("flicker\n");
        const bool ok = setup_esr_ok();
        Sleep(200);
        if (ok) break;
    }
    // Without a stored identification the version counts as 0.0 (the older command form).
    int major = 0;
    int minor = 0;
    if (g_analyser_link.id_reply[0] != '\0') {
        char version[kIdReplySize] = {};
        conn_info(version, CONN_INFO_FIRMWARE, &g_analyser_link);
        if (version[0]) parse_version(version, &major, &minor);
    }
    const std::string command = flicker_measure_command(major, minor);
    for (int attempt = 0; attempt < 5 && !setup_analyser_gone(); ++attempt) {
        send(command.c_str());
        if (setup_esr_ok()) break;
    }
    if (!step_done(task)) return 0;
    send_ranges();
    send_frequency_lock();
    send("resolu,binary\n");
    send(wiring_command());
    if (!step_done(task)) return 0;
    post(task, CMD_SETUP_STATUS, reinterpret_cast<LPARAM>("Waiting for instrument to finish setting up"));
    post(task, CMD_SETUP_TASK_COUNT, 0);
    const bool ready = wait_for_data(task);
    if (setup_stopped_for_silence(task)) return 0;
    comms_drain(&g_analyser_link, 100);
    // An analyser that never reported its data is not set up: the test does not begin on it.
    if (!ready && !cancelled(task)) {
        setting_up_no_data(task);
        post(task, CMD_SETUP_ENDED, 0);
        return 0;
    }
    // A cancel already marked with -1 is not overwritten. The 1 is stored before the completion
    // message is posted, so its handler finds the status set.
    if (!cancelled(task)) task->status->store(1);
    post(task, CMD_SETUP_STATUS, reinterpret_cast<LPARAM>("Setup Complete"));
    post(task, CMD_SETUP_COMPLETE, 0);
    return 0;
}
