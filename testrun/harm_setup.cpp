// The analyser's harmonics set-up: application, class, edition, frequency lock, wiring and ranges,
// then the trigger and the wait for data, posting progress to the "Setting Up" dialog.
#include "testrun/harm_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/setting_up.h"
#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_page.h"
#include "comms/source_settings.h"
#include "testrun/setup_replies.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

// Sends the analyser its harmonics settings as a fixed run of text commands over g_analyser_link,
// then triggers it and polls until it reports data. harm_setup_thread drives the order, and
// step_done stands between the groups of commands, so a cancel or a silent analyser stops the run
// before the next group. Progress leaves only as messages posted to the dialog; a cancel comes in
// through the task's status, where -1 means cancelled. The range step can also rewrite the stored
// current range and shunt setting, so later readers of g_harmonics_settings see the corrected
// pair.
DWORD g_harm_setup_data_wait_ms = HARM_SETUP_DATA_WAIT_MS;
DWORD g_harm_setup_reply_timeout_ms = HARM_SETUP_REPLY_TIMEOUT_MS;

namespace {

// One of the low three bits is enough to count as data: a reply of 4 does, a reply of 8 does not.
constexpr int DATA_BITS = 0x07;
constexpr int ATTEMPTS = 3;
constexpr DWORD DATA_POLL_MS = 200;
constexpr int HIGH_CURRENT_SHUNT = 1;
constexpr int LOW_CURRENT_SHUNT = 2;
constexpr int FIRST_CURRENT_RANGE = 1;
constexpr int LAST_CURRENT_RANGE = 9;

// Indexed by the Class setting, 1 to 9; entry 0 only keeps the numbers aligned. Classes 3 and 9
// share one name.
const char* const k_class_names[] = {"", "CLASSA", "CLASSB", "CLASSC", "CLASSD", "CLCDIM",
                                     "CLCWVF", "CLAAIR", "CLDFRI", "CLASSC"};

void send(const char* command) { comms_send(command, &g_analyser_link); }

// The message is read after this call returns, so the pointer must stay valid; the callers here
// pass string literals.
void post(const SettingUpTask* task, int command, const void* lparam) {
    PostMessageA(task->dialog, WM_COMMAND, static_cast<WPARAM>(command),
                 reinterpret_cast<LPARAM>(lparam));
}

// A literal 0 picks this overload, being an exact int match, and not the pointer one.
void post(const SettingUpTask* task, int command, int value) {
    PostMessageA(task->dialog, WM_COMMAND, static_cast<WPARAM>(command), static_cast<LPARAM>(value));
}

// atoi gives 0 for text without a leading number, which reads as no data. The sign is tested
// before the mask because -1 has every bit set and would otherwise pass.
bool analyser_has_data(const char* reply) {
    const int v = std::atoi(reply);
    return v > 0 && (v & DATA_BITS) != 0;
}

bool cancelled(const SettingUpTask* task) { return task->status->load() == -1; }

// The low-current setting of the connected analyser's own shunt: the 50 A shunt of the
// high-current analyser (option word 3 or 4), the 30 A shunt of any other.
int analyser_low_current() {
    const int option = g_analyser_link.option_word;
    return option == 3 || option == 4 ? HIGH_CURRENT_SHUNT : LOW_CURRENT_SHUNT;
}

// Steps 5, 7, 9, 11 and 13: a cancel or a silent analyser ends the set-up; otherwise one task is done.
bool step_done(const SettingUpTask* task) {
    // Cancel is tested first, so a cancelled set-up ends as a cancel even when the analyser has
    // also gone silent.
    if (cancelled(task)) {
        post(task, CMD_SETUP_ENDED, 0);
        return false;
    }
    if (setup_stopped_for_silence(task)) return false;
    post(task, CMD_SETUP_TASK_DONE, 0);
    Sleep(100);
    return true;
}

// Each attempt waits a second before the status check. When the attempts run out the function
// simply returns, and the set-up goes on to the class.
void select_application() {
    for (int attempt = 0; attempt < ATTEMPTS && !setup_analyser_gone(); ++attempt) {
        send(kDc4Command);
        send("APPLIC,IEC610,HARMON\n");
        Sleep(1000);
        const bool ok = setup_esr_ok();
        Sleep(200);
        if (ok) return;
    }
}

// The order of the branches matters: a kind above 16 A sends CLASSA with MEASUR whatever class is
// set. Class 8 sends its watts in every mode, class 4 only in mode 2. Classes 3, 5, 6 and 9 in
// mode 2 send watts, amps and power factor, so 75 W goes out as 75.000000.
void class_command(char* out, int size) {
    const HarmonicsSettings& s = g_harmonics_settings;
    const int harm_class = s.Class >= 1 && s.Class <= 9 ? s.Class : 1;
    const char* name = k_class_names[harm_class];
    if (kind_is_above_16a(g_test_kind))
        std::snprintf(out, size, "IEC610,%s,%s\n", "CLASSA", "MEASUR");
    else if ((harm_class == 4 && s.Mode == 2) || harm_class == 8)
        std::snprintf(out, size, "IEC610,%s,%s,%f\n", name, "SPECIF", s.Watts);
    else if ((harm_class == 3 || harm_class == 5 || harm_class == 6 || harm_class == 9) && s.Mode == 2)
        std::snprintf(out, size, "IEC610,%s,%s,%f,%f,%f\n", name, "SPECIF", s.Watts, s.Amps, s.PowerFactor);
    else
        std::snprintf(out, size, "IEC610,%s,%s\n", name, "MEASUR");
}

void send_class() {
    char command[160];
    class_command(command, sizeof command);
    for (int attempt = 0; attempt < ATTEMPTS && !setup_analyser_gone(); ++attempt) {
        send(command);
        const bool ok = setup_esr_ok();
        Sleep(200);
        if (ok) return;
    }
}

bool bs_en_edition_kind(int kind) {
    return kind == 1 || kind == 5 || kind == 6 || kind == 8 || kind == 9;
}

// JIS is tested first and ignores the test kind. A BS EN set with a kind outside
// bs_en_edition_kind gets the same command as the remaining standards.
void send_edition() {
    char command[64];
    if (g_standard_set == STANDARD_JIS)
        std::snprintf(command, sizeof command, "IEC61000,JIS61000,%d;\n", g_harmonics_settings.VNom);
    else if (g_standard_set == STANDARD_BSEN && bs_en_edition_kind(g_test_kind))
        std::snprintf(command, sizeof command, "config,220,0\n");
    else
        std::snprintf(command, sizeof command, "config,220,2\n");
    send(command);
}

// Mode 0 sends no lock command, mode 2 locks to 50.00 and any mode above it to 60.00. The wiring
// command is sent in every mode.
void send_frequency_lock_and_wiring() {
    switch (g_source_frequency_mode) {
    case 0: break;
    case 1: send("FQLOCK,OFF;\n"); break;
    default: {
        char command[48];
        std::snprintf(command, sizeof command, "FQLOCK,CONSTANT,%0.2f;\n", g_source_frequency_mode == 2 ? 50.0 : 60.0);
        send(command);
    }
    }
    send(kind_is_three_phase(g_test_kind) ? "WIRING,3PH3WA\n" : "WIRING,SINGLE\n");
}

// The wait for the first data; an analyser without data ends it after a bound, with a message,
// and one that has fallen silent as soon as it counts as gone.
bool wait_for_data(const SettingUpTask* task) {
    const std::uint64_t end = clock_ms() + g_harm_setup_data_wait_ms;
    for (;;) {
        char reply[128];
        if (setup_query("dav?\n", reply, sizeof reply) && analyser_has_data(reply)) return true;
        Sleep(DATA_POLL_MS);
        // Tested before the deadline, so a cancel in the last poll does not bring up the no-data
        // message.
        if (cancelled(task) || setup_analyser_gone()) return false;
        if (clock_ms() >= end) {
            comms_log_write("*****     Analyser reported no data after its set-up     *****\n");
            setting_up_no_data(task);
            return false;
        }
    }
}

} // namespace

void format_two_digit_exponent(double value, char* out, int size) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2E", value);
    // The C library writes at least two exponent digits; drop any leading zero beyond two.
    char* e = std::strchr(text, 'E');
    // Infinity and NaN print without an E and pass through unchanged.
    if (e && (e[1] == '+' || e[1] == '-')) {
        // The move takes the terminator along: 1.00E-002 becomes 1.00E-02, while an exponent of
        // 120 keeps its three digits.
        char* digits = e + 2;
        while (std::strlen(digits) > 2 && digits[0] == '0') std::memmove(digits, digits + 1, std::strlen(digits));
    }
    std::snprintf(out, static_cast<std::size_t>(size), "%s", text);
}

void align_current_range(int* current_range, int* low_current) {
    const int shunt = analyser_low_current();
    // Read before the setting is overwritten below, so a second call finds both in line and moves
    // nothing. Range 5 counted from the 30 A shunt becomes 4 on a high-current analyser; range 1
    // would become 0 and is held at 1.
    const bool counted_high = *low_current == HIGH_CURRENT_SHUNT;
    if (!current_meas_external(g_current_meas_kind) && counted_high != (shunt == HIGH_CURRENT_SHUNT))
        *current_range += shunt == HIGH_CURRENT_SHUNT ? -1 : 1;
    *low_current = shunt;
    *current_range = std::clamp(*current_range, FIRST_CURRENT_RANGE, LAST_CURRENT_RANGE);
}

void instr_setup_ranges(int* current_range, int* low_current) {
    char command[96];
    std::snprintf(command, sizeof command, "RANGE,%s,%s,%d\n", "CH1", "MANUAL", g_source_voltage_range);
    send(command);
    // Must come before the CH2 command, which sends the corrected range.
    align_current_range(current_range, low_current);
    std::snprintf(command, sizeof command, "RANGE,%s,%s,%d\n", "CH2", "MANUAL", *current_range);
    send(command);

    char value[3][32];
    char scale[3][32];
    for (int p = 0; p < 3; ++p) {
        format_two_digit_exponent(g_shunt_values[p], value[p], sizeof value[p]);
        format_two_digit_exponent(g_shunt_scales[p], scale[p], sizeof scale[p]);
    }
    auto sendf = [&](const char* format, const char* a, const char* b) {
        std::snprintf(command, sizeof command, format, a, b);
        send(command);
    };
    auto config = [&](int number, const char* text) {
        std::snprintf(command, sizeof command, "config,%d,%s\n", number, text);
        send(command);
    };
    const bool three_phase = kind_is_three_phase(g_test_kind);
    switch (g_current_meas_kind) {
    case 2:
    case 4:
    case 5:
        sendf("INPUT,%s,%s\n", "CH2", "EXTSHU");
        sendf("SHUNT,%s,%s\n", "CH2", value[0]);
        sendf("SCALE,%s,%s\n", "CH2", scale[0]);
        // The first phase has gone out through SHUNT and SCALE; the other two go by config number.
        if (three_phase) {
            send("config,22,1\n");
            config(185, scale[1]);
            config(209, scale[2]);
            config(187, value[1]);
            config(211, value[2]);
        }
        break;
    // This kind sends a scale but no shunt value.
    case 3:
        sendf("INPUT,%s,%s\n", "CH2", "EXTSHU");
        sendf("SCALE,%s,%s\n", "CH2", scale[0]);
        break;
    case 6:
        sendf("INPUT,%s,%s\n", "CH2", "EXTSHU");
        // Here a three-phase kind sends all three phases by config number, the first included.
        if (three_phase) {
            send("config,22,1\n");
            config(33, scale[0]);
            config(185, scale[1]);
            config(209, scale[2]);
            config(35, value[0]);
            config(187, value[1]);
            config(211, value[2]);
        } else {
            sendf("SHUNT,%s,%s\n", "CH2", value[0]);
            sendf("SCALE,%s,%s\n", "CH2", scale[0]);
        }
        break;
    default:
        sendf("INPUT,%s,%s\n", "CH2", "INTERN");
        break;
    }
}

// Returns 0 however the set-up ends; the outcome is in the task's status and the posted messages.
// The task must outlive the thread.
DWORD WINAPI harm_setup_thread(LPVOID parameter) {
    const SettingUpTask* task = static_cast<const SettingUpTask*>(parameter);
    post(task, CMD_SETUP_STATUS, "Preparing instrument for setup");
    post(task, CMD_SETUP_TASK_COUNT, 0);
    Sleep(100);
    // Set before the first command, so every reply the set-up waits for falls under it.
    comms_set_timeout(g_harm_setup_reply_timeout_ms, &g_analyser_link);
    select_application();
    post(task, CMD_SETUP_STATUS, "Sending setup commands to instrument...");
    post(task, CMD_SETUP_TASK_COUNT, 4);
    Sleep(100);
    send_class();
    if (!step_done(task)) return 0;
    char command[48];
    // The setting counts from 1 and the command from 0, so 1 is sent as 0.
    std::snprintf(command, sizeof command, "config,142,%d;\n", g_harmonics_settings.VerifySource - 1);
    send(command);
    send("config,119,1;\n");
    if (!step_done(task)) return 0;
    send_edition();
    if (!step_done(task)) return 0;
    send_frequency_lock_and_wiring();
    if (!step_done(task)) return 0;
    // Passes the stored settings themselves, so a corrected range and shunt are kept after the
    // set-up.
    instr_setup_ranges(&g_harmonics_settings.CurrentRange, &g_harmonics_settings.LowCurrent);
    if (!step_done(task)) return 0;
    send("*trg\n");
    post(task, CMD_SETUP_STATUS, "Waiting for instrument to finish setting up");
    post(task, CMD_SETUP_TASK_COUNT, 0);
    wait_for_data(task);
    if (setup_stopped_for_silence(task)) return 0;
    // A status of -1 is left standing, so completion does not overwrite a cancel.
    if (task->status->load() != -1) task->status->store(1);
    post(task, CMD_SETUP_STATUS, "Setup Complete");
    post(task, CMD_SETUP_COMPLETE, 0);
    return 0;
}
