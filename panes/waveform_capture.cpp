// The scope capture: source settling, the analyser's scope set-up, full scales and two trace
// reads of phase 1, then the analysis, the check and the graph bitmaps.
#include "panes/waveform_capture.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/countdown.h"
#include "app/float_convert.h"
#include "app/startup.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/settling_dialog.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "panes/waveform_analysis.h"
#include "panes/waveform_graph.h"
#include "panes/waveform_ranges.h"
#include "panes/waveform_window.h"
#include "testrun/run_waits.h"

namespace {

constexpr int SETTLING_DIALOG = 187;
constexpr int SETTLING_END_COMMAND = 2;
constexpr int MODE_POWER_REPEATS = 5;
constexpr unsigned SETUP_TIMEOUT_MS = 500;
constexpr unsigned OFFLINE_TIMEOUT_MS = 100;
constexpr unsigned TRACE_TIMEOUT_MS = 5000;  // a trace reply is long
// Every wait on the analyser is bounded: past these it goes on with what it has.
constexpr int DATA_POLLS = 11;
constexpr int MULTILOG_ATTEMPTS = 6;
constexpr int SCOPE_SETUP_ATTEMPTS = 6;
constexpr int TRACE_READS = 2;
constexpr int DAV_REPLY_MAX = 31;
constexpr int TIME_BASE_REPLY = 12;
constexpr int SAMPLE_LIMIT = 32768;  // counts of the full scale; anything beyond is no sample
// Item 106 is the time base that scope_read_traces reads back: 2.1 ms a division makes a picture
// of 21 ms, a little more than one 20 ms period at 50 Hz.
constexpr char SCOPE_SETUP[] =
    "noisef,on,9000;config,108,0;config,1,7;config,106,2.100E-3;RANGE,CH2,UPAUTO,1;MODE,SCOPE;*TRG\n";
constexpr char DOWNLOAD_FAILED_TEXT[] = "Unable to download scope data, please try again";
constexpr char DOWNLOAD_FAILED_TITLE[] = "Scope Data Download Failed";

// Configuration items of the scope.
constexpr int CONFIG_TIME_BASE = 106;
constexpr int CONFIG_WIRING = 82;
// Indexed by input, PHASE1 to PHASE3. NEUTR has no entry, which is why scope_read_channel tests
// input < 3 first.
constexpr int CONFIG_COUPLING[] = {30, 182, 206};
constexpr int CONFIG_BANDWIDTH[] = {31, 183, 207};

constexpr const char* INPUT_NAMES[] = {"PHASE1", "PHASE2", "PHASE3", "NEUTR"};
constexpr const char* QUANTITY_NAMES[] = {"VOLTAGE", "CURRENT"};
// Inputs a wiring mode uses: PHASE1, PHASE2, PHASE3, NEUTR.
constexpr std::uint8_t WIRING_INPUTS[8][4] = {
    {1, 0, 0, 0}, {1, 1, 0, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 1, 1, 1}, {1, 1, 1, 0},
};

ConnectionRecord* link() { return &g_analyser_link; }

// In this state the steps below still send their commands, but they stop retrying after one round
// and accept failed reads.
bool offline_simulation() { return g_simulation_mode && !g_analyser_link.connected; }

bool source_used() { return g_source_settings.using_source != 0; }

TestDate now_local() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return TestDate{local.tm_sec, local.tm_min,  local.tm_hour, local.tm_mday, local.tm_mon,
                    local.tm_year, local.tm_wday, local.tm_yday, local.tm_isdst};
}

// An integer reply, or `empty_value` when nothing came; text that is no number counts as 0.
int integer_reply(int empty_value) {
    char reply[DAV_REPLY_MAX + 1] = {};
    const int got = comms_read_line(reply, sizeof reply, link());
    // Silence needs its own value because atoi turns unreadable text into 0. wait_for_data treats
    // silence as no data yet, set_up_scope as a reason to send again.
    if (got <= 0 || reply[0] == '\0') return empty_value;
    return std::atoi(reply);
}

// Step 1: false when the engineer closed the settling dialog before its countdown ended, or when
// the source did not come on at the test's supply.
bool settle_source(HWND window) {
    const double settling = g_source_settings.settling_ms;
    if (settling > 0) {
        // The dialog gets a pointer to this local, which stays valid because DialogBoxParamA is
        // modal and returns after the dialog has closed.
        CountdownTimer countdown{0, clamp_to<std::uint64_t>(settling), 0, nullptr, SETTLING_END_COMMAND,
                                 kCmdSettlingTick, 0};
        const INT_PTR result = DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(SETTLING_DIALOG), nullptr,
                                               source_settling_dlgproc, reinterpret_cast<LPARAM>(&countdown));
        return result != 1;
    }
    // The capture is taken only at the test's supply; a refusal has said why.
    if (source_used() && !source_switch_on_at_wizard_supply()) return false;
    MessageBoxA(window, "Ensure AC Source is stabilised before continuing", "Stability Check", MB_OK);
    return true;
}

// Steps 4 and 5: power mode, then wait for data.
void wait_for_data(bool offline) {
    for (int i = 0; i < MODE_POWER_REPEATS; ++i) comms_send("MODE,POWER\n", link());
    comms_set_timeout(SETUP_TIMEOUT_MS, link());
    wait_answering(100);
    for (int poll = 0; poll < DATA_POLLS; ++poll) {
        comms_send("DAV?\n", link());
        const int value = offline ? 1 : integer_reply(0);
        wait_answering(500);
        if (value != 0) break;
    }
}

// Steps 6 and 7: the multilog value the trigger delay is made from.
void read_multilog(WaveformAnalysisBlock& block, bool offline) {
    comms_drain(link(), 100);
    if (offline) comms_set_timeout(OFFLINE_TIMEOUT_MS, link());
    comms_send("multil,0;\n", link());
    comms_send("multil,1,1,50;\n", link());
    for (int attempt = 0; attempt < MULTILOG_ATTEMPTS; ++attempt) {
        comms_send("multil?\n", link());
        // A return of exactly 1 ends the retries. If the value is still 0 after the last attempt,
        // scope_trigger_delay_command sends a zero delay.
        if (comms_read_values(block.multilog, 3, link(), 1) == 1 || offline) break;
    }
    comms_drain(link(), 100);
}

// Steps 8 and 9: scope mode and trigger, then a clean line.
void set_up_scope(bool offline) {
    for (int attempt = 0; attempt < SCOPE_SETUP_ATTEMPTS; ++attempt) {
        comms_send(SCOPE_SETUP, link());
        wait_answering(250);
        comms_send("DAV?\n", link());
        // Unlike in wait_for_data, a reply of 0 is enough here, since it shows that the analyser
        // answers. Silence gives -1 and the whole set-up is sent again.
        const int value = offline ? 0 : integer_reply(-1);
        if (value >= 0) break;
    }
    comms_send(kDc4Command, link());
    comms_drain(link(), 100);
    wait_answering(200);
    // The second drain removes what came in during the pause, so that it is not taken for the
    // reply to the next query.
    comms_drain(link(), 100);
}

// Step 10: the six full scales, voltage and current per phase.
void read_full_scales(double fsd[6], bool offline) {
    comms_send("fsd?\n", link());
    comms_read_values(fsd, 6, link(), 1);
    // A value that is not finite becomes 0. For a voltage this makes the scale and every scaled
    // sample 0, so the analysis finds no crossing.
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(fsd[i])) fsd[i] = 0.0;
    // The longer limit has to be in place before scope_read_traces asks for the traces.
    if (!offline) comms_set_timeout(TRACE_TIMEOUT_MS, link());
    comms_drain(link(), 100);
}

void show_download_failed(HWND window, UINT icon) {
    if (window) MessageBoxA(window, DOWNLOAD_FAILED_TEXT, DOWNLOAD_FAILED_TITLE, MB_OK | icon);
}

// One whole number of a trace field, within [-limit, limit]; false for anything else.
bool parse_field(const char*& at, const char* end, long limit, std::int32_t& out) {
    // Works on a copy of the position, so a rejected field leaves both at and out unchanged.
    const char* p = at;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    long value = 0;
    const char* digits = p;
    while (p < end && *p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Tested after each digit, so a long run of digits is dropped early. With the limit 32768,
        // 40000 fails at its fifth digit and -32768 is accepted.
        if (value > limit) return false;
    }
    // A sign alone or an empty field, as in 5,,7, is refused instead of being read as 0.
    if (p == digits) return false;
    while (p < end && (*p == '\r' || *p == '\n' || *p == ' ')) ++p;
    at = p;
    out = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

} // namespace

int waveform_voltage_range_offset() { return g_analyser_link.model == MODEL_LMQ55 ? 0 : 1; }

// Option 1 or 2 moves the offset two entries down: from 2 to 0 for MODEL_LMQ55, from 3 to 1 for
// other models.
int waveform_current_range_offset() {
    const int base = g_analyser_link.model == MODEL_LMQ55 ? 2 : 3;
    const int option = g_analyser_link.option_word;
    return option == 1 || option == 2 ? base - 2 : base;
}

// Range 0 is entry 0 for MODEL_LMQ55 and entry 1 for other models. A number outside the table
// gives -1, which must be tested before indexing.
int waveform_voltage_range_entry(int range) {
    const int entry = range + waveform_voltage_range_offset();
    return entry >= 0 && entry < WAVEFORM_VOLTAGE_RANGE_COUNT ? entry : -1;
}

int waveform_current_range_entry(int range) {
    const int entry = range + waveform_current_range_offset();
    return entry >= 0 && entry < WAVEFORM_CURRENT_RANGE_COUNT ? entry : -1;
}

bool scope_range_known(int channel, int range) {
    return channel / 4 == 0 ? waveform_voltage_range_entry(range) >= 0 : waveform_current_range_entry(range) >= 0;
}

// A multilog value of 0.012 gives a delay of -0.002, sent as config,107,-2.000000E-03; with a
// newline.
std::string scope_trigger_delay_command(double multilog) {
    // No multilog value gives no delay: negating 0 would send "-0.000000E+00".
    const double delay = multilog == 0.0 ? 0.0 : -multilog / 6.0;
    char command[64];
    std::snprintf(command, sizeof command, "config,107,%03E;\n", delay);
    return command;
}

// Expects two leading fields and then the samples, separated by commas. The fields gather in a
// local array, so the record changes after the last one has parsed, and text behind that field is
// not looked at.
int scope_parse_trace(const char* reply, std::size_t length, ScopeChannelRecord& record) {
    if (!reply) return -1;
    const char* at = reply;
    const char* end = reply + length;
    std::int32_t fields[SCOPE_TRACE_FIELDS] = {};
    int count = 0;
    for (;;) {
        // The range and the stored field are small; a sample lies within the full scale.
        const long limit = count < 2 ? 0x7FFFFFFFL : SAMPLE_LIMIT;
        if (!parse_field(at, end, limit, fields[count])) return -1;
        if (++count == SCOPE_TRACE_FIELDS) break;
        // A field such as 1.5 ends the loop at its dot, and the short count then makes the whole
        // reply fail.
        if (at >= end || *at != ',') break;
        ++at;
    }
    if (count < SCOPE_TRACE_FIELDS) return -1;
    // Keeps the low five bits, so 37 becomes 5.
    record.range = fields[0] & 0x1F;
    record.reply_field_2 = fields[1];
    std::memcpy(record.samples, fields + 2, sizeof(std::int32_t) * SCOPE_SAMPLES);
    // Cleared because the steady peak test reads this word as the right-hand neighbour of the last
    // sample.
    record.samples[SCOPE_SAMPLES] = 0;
    return SCOPE_TRACE_FIELDS;
}

// The channel number is 4 * quantity + input, so 5 is the PHASE2 current. This is not the
// WaveformChannel order, where WF_I1 is 3. The result is the field count, 0 for an input the
// wiring leaves out, or -1 for a failure.
int scope_read_channel(int channel, ScopeChannelRecord& record) {
    const int quantity = channel / 4;
    const int input = channel % 4;
    if (quantity > 1 || input < 0) return -1;
    try {
        if (quantity == 0 && input < 3) {
            record.coupling = instrument_config_int_checked(CONFIG_COUPLING[input], 0, 2, link());
            record.bandwidth = instrument_config_int_checked(CONFIG_BANDWIDTH[input], 0, 2, link());
        }
        // The bounds 0 to 7 match the eight rows of WIRING_INPUTS, which the value indexes.
        const int wiring = instrument_config_int_checked(CONFIG_WIRING, 0, 7, link());
        std::memcpy(record.present, WIRING_INPUTS[wiring], 4);
    } catch (int) {
        return -1;
    }
    if (!record.present[input]) return 0;
    char command[48];
    std::snprintf(command, sizeof command, "SCOPE#,%s,%s?\n", INPUT_NAMES[input], QUANTITY_NAMES[quantity]);
    comms_send(command, link());
    char reply[SCOPE_REPLY_MAX + 1] = {};
    const int got = comms_read_line(reply, sizeof reply, link());
    if (got <= 0 || reply[0] == '\0') return -1;
    // Parsed into a copy, so a bad trace or an unknown range keeps the earlier samples and range.
    // The coupling, bandwidth and present fields have already been updated by then.
    ScopeChannelRecord read = record;
    if (scope_parse_trace(reply, strnlen(reply, SCOPE_REPLY_MAX), read) != SCOPE_TRACE_FIELDS) return -1;
    if (!scope_range_known(channel, read.range)) return -1;
    record = read;
    return SCOPE_TRACE_FIELDS;
}

// Returns true on failure and false once the block is marked as captured, the reverse of the usual
// sense.
bool scope_read_traces(HWND window, WaveformAnalysisBlock& block) {
    const bool offline = offline_simulation();
    char text[TIME_BASE_REPLY] = {};
    try {
        instrument_config_query(CONFIG_TIME_BASE, text, sizeof text, link());
        char* end = nullptr;
        const double base = std::strtod(text, &end);
        // end equals text when no number was read. That case and a value that is not finite store
        // 0, which also makes the sample interval 0.
        block.time_base = end != text && std::isfinite(base) ? base : 0.0;
    } catch (int) {
        if (!offline) {
            show_download_failed(window, MB_ICONWARNING);
            return true;
        }
    }
    comms_send(scope_trigger_delay_command(block.multilog[0]).c_str(), link());
    // The current is asked for when the voltage did not fail. An input that is not wired returns 0
    // and is no failure, and offline -1 is accepted too.
    bool failed = scope_read_channel(SCOPE_CHANNEL_V1, block.voltage(0)) == -1 && !offline;
    if (!failed) failed = scope_read_channel(SCOPE_CHANNEL_I1, block.current(0)) == -1 && !offline;
    if (failed) {
        show_download_failed(window, MB_ICONINFORMATION);
        return true;
    }
    block.captured = 1;
    return false;
}

// False comes from the settling step alone, before the live block changes. Later the result is
// true even when no trace was read, and the captured byte tells the difference.
bool waveform_capture(HWND window) {
    if (!settle_source(window)) return false;
    const bool offline = offline_simulation();
    WaveformAnalysisBlock block;
    waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, block);
    {
        CursorGuard wait_cursor;
        // Everything from the channels up to the pass bytes starts again; the pass bytes stay.
        WaveformAnalysisBlock fresh;
        std::memcpy(fresh.pass, block.pass, sizeof fresh.pass);
        std::memcpy(fresh.reserved, block.reserved, sizeof fresh.reserved);
        // captured is 0 from here until a trace read succeeds, so a failed capture does not
        // present the previous trace as its own.
        block = fresh;
        block.capture_date = now_local();

        comms_open_close(LINK_OPEN, link());
        wait_for_data(offline);
        read_multilog(block, offline);
        set_up_scope(offline);
        double fsd[6] = {};
        read_full_scales(fsd, offline);
        // Both reads run whatever the first returned, and the hold is released after each. Once
        // one has succeeded, captured stays 1.
        for (int read = 0; read < TRACE_READS; ++read) {
            comms_send("HOLD,ON\n", link());
            scope_read_traces(window, block);
            comms_send("HOLD,OFF\n", link());
            comms_drain(link(), 100);
        }
        for (int p = 0; p < WAVEFORM_PHASES; ++p) {
            // The full scales alternate voltage and current, and 32768 counts make one full scale:
            // 327.68 gives 0.01 per count.
            block.voltage_scale[p] = fsd[2 * p] / 32768.0;
            block.current_scale[p] = fsd[2 * p + 1] / 32768.0;
        }
    }
    comms_open_close(LINK_CLOSE, link());
    if (source_used() && g_source_link.connected && !g_source_settings.output_on_after_test) source_output_off(false);
    // The calls below work on the live image, so the block is stored first, and the check needs
    // the peaks and period of the analysis. Offline, the file's block replaces the image before
    // both, so they judge that data.
    waveform_block_write(block, g_waveform_analysis_block);
    if (offline) std::memcpy(g_waveform_analysis_block, g_waveform_file_block, WAVEFORM_BLOCK_SIZE);
    waveform_analyse();
    waveform_check();
    waveform_save_graph_bitmaps();
    return true;
}
