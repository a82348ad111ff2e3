// The source output routines: commands, relay polls and the output labels.
#include "comms/source_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_check.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "wizard/test_kinds.h"

std::atomic<bool> g_source_output_on{false};
std::atomic<bool> g_source_output_unknown{false};

namespace {

constexpr int kAttempts = 3;
constexpr int kPollsPerAttempt = 7;
constexpr int kRelayReplySize = 15;
constexpr unsigned kAfterSendMs = 500;
constexpr unsigned kTqa100BeforeOnMs = 1000;
constexpr unsigned kTqa100AfterOnSendMs = 3500;
constexpr unsigned kTqa100AfterOffSendMs = 1000;
constexpr unsigned kTqa100AfterConfirmMs = 1000;
constexpr unsigned kOnPollGapMs = 700;
constexpr unsigned kOffPollGapMs = 500;
constexpr unsigned kPacificProgramMs = 300;
constexpr unsigned kPacificExecuteMs = 500;

// Output labels of the wizard test window, the waveform window and the inrush window.
constexpr int kOutputLabels[] = {17604, 18015, 17919};
constexpr int kStatusLine = 17602;
constexpr int kUiTextOff = 1841;
constexpr int kUiTextOn = 1842;
// Hover hints of the wizard test window's controls are numbered like their ids.
constexpr int kHintTextOffset = 15690;

void send(const char* text) {
    comms_send(text, &g_source_link);
}

// The relays closed now, or -1 when the source did not answer in a shape it gives: a source
// that leaves relay? unanswered or answers nonsense is gone, and no further poll is made.
int poll_relays() {
    const LinkExchange exchange(&g_source_link);
    send("relay?\n");
    char reply[kRelayReplySize] = {};
    const int closed =
        comms_read_line(reply, kRelayReplySize, &g_source_link) > 0 ? relays_closed(reply, g_source_link.model) : -1;
    if (closed < 0) source_mark_lost();
    return closed;
}

void write_output_labels() {
    const std::string text = g_source_output_unknown ? source_output_word(false)
                                                     : g_ui_text[g_source_output_on ? kUiTextOn : kUiTextOff];
    for (int id : kOutputLabels) comms_ui().set_control_text(id, text);
}

// The Pacific source takes a three-phase level change only through its stored program. It
// confirms nothing: the switch holds once the commands went out.
bool pacific_switch(bool on) {
    if (kind_is_three_phase(g_test_kind)) {
        const double u = on ? g_source_settings.voltage_v : 0.0;
        char line[160];
        std::snprintf(line, sizeof line, ":PROG:NAME 1;:PROG:DEF,VOLT1,%0.2f,VOLT2,%0.2f,VOLT3,%0.2f;\n", u, u, u);
        send(line);
        device_pause(kPacificProgramMs);
        send(":PROG:NAME 1;:PROG:EXEC;\n");
        device_pause(kPacificExecuteMs);
    }
    send(on ? ":OUTP,ON;\n" : ":OUTP,OFF;\n");
    return !source_lost();
}

// True once the relays say the output is on.
bool tqa_switch_on_attempt(int expected) {
    const bool tqa100 = g_source_link.model == MODEL_TQA100;
    if (tqa100) device_pause(kTqa100BeforeOnMs);
    send("Output,on\n");
    device_pause(kAfterSendMs, true);
    if (tqa100) device_pause(kTqa100AfterOnSendMs);
    bool on = false;
    for (int poll = 0; poll < kPollsPerAttempt && !on && !source_lost(); ++poll) {
        // A three-phase source wired for three phases closes all its relays for a one-phase
        // test too: its output is on all the same.
        if (poll_relays() >= expected) on = true;
        else device_pause(kOnPollGapMs, true);
    }
    if (on && tqa100) device_pause(kTqa100AfterConfirmMs);
    return on;
}

// True once the relays say the output is off.
bool tqa_switch_off_attempt() {
    const bool tqa100 = g_source_link.model == MODEL_TQA100;
    send("Output,off\n");
    device_pause(kAfterSendMs, true);
    if (tqa100) device_pause(kTqa100AfterOffSendMs);
    bool off = false;
    for (int poll = 0; poll < kPollsPerAttempt && !off && !source_lost(); ++poll) {
        if (poll_relays() == 0) off = true;
        else device_pause(kOffPollGapMs, true);
    }
    if (off && tqa100) device_pause(kTqa100AfterConfirmMs);
    return off;
}

}  // namespace

bool is_three_phase_source(int model) {
    return model == MODEL_TQA_THREE_PHASE || model == MODEL_TQA100 || model == MODEL_THREE_PHASE_STORED;
}

int relays_expected_on(int test_kind) {
    if (kind_is_three_phase(test_kind)) return 3;
    if (kind_is_two_phase(test_kind)) return 2;
    return 1;
}

int relays_closed(const char* reply, int model) {
    constexpr int kMostRelays = 3;
    int closed = 0;
    int count = 0;
    const char* start = reply;
    for (;;) {
        const char* comma = std::strchr(start, ',');
        if (++count > kMostRelays) return -1;
        const std::string field = comma ? std::string(start, comma) : std::string(start);
        const std::optional<int> relay = reply_whole_number(field.c_str());
        if (!relay || (*relay != 0 && *relay != 1)) return -1;
        closed += *relay;
        if (!comma) break;
        start = comma + 1;
    }
    if (count == 1) return closed;
    if (count == 3 && is_three_phase_source(model)) return closed;
    return -1;
}

// The shown state changes only with a confirmed switch: a switch that fails leaves it as the
// program last knew it.
void source_output_on(bool link_held) {
    CommsWaitCursor cursor;
    if (!link_held) comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
    const bool pacific = g_source_link.model == MODEL_PACIFIC_UPC;
    const int expected = relays_expected_on(g_test_kind);
    bool on = false;
    for (int attempt = 0; attempt < kAttempts && !on && !source_lost(); ++attempt)
        on = pacific ? pacific_switch(true) : tqa_switch_on_attempt(expected);
    if (!on) {
        // An output that may have come on without the relays saying so is switched off again, so
        // it is never live while shown off.
        if (!pacific && source_send("Output,off\n")) g_source_output_on = false;
    } else {
        g_source_output_on = true;
        g_source_output_unknown = false;
    }
    if (!link_held) comms_open_close(LINK_CLOSE, &g_source_link);
    if (!on) comms_ui().message_box(nullptr, "Unable to turn on source output, connection failed", "Connection Failed", 0);
    write_output_labels();
}

void source_output_off(bool link_held) {
    CommsWaitCursor cursor;
    if (!link_held) comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
    const bool pacific = g_source_link.model == MODEL_PACIFIC_UPC;
    bool off = false;
    for (int attempt = 0; attempt < kAttempts && !off && !source_lost(); ++attempt)
        off = pacific ? pacific_switch(false) : tqa_switch_off_attempt();
    if (off) g_source_output_on = g_source_output_unknown = false;
    if (!link_held) comms_open_close(LINK_CLOSE, &g_source_link);
    if (!off) comms_ui().message_box(nullptr, "Unable to turn off source output, connection failed", "Connection Failed", 0);
    write_output_labels();
}

void source_output_off_quick() {
    comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);
    send(g_source_link.model == MODEL_PACIFIC_UPC ? ":OUTP,OFF;\n" : "Output,off\n");
    comms_open_close(LINK_CLOSE, &g_source_link);
    g_source_output_on = false;
    write_output_labels();
}

void wizard_set_status_caption(int control_id) {
    const int text = control_id - kHintTextOffset;
    const char* caption = "";
    if (control_id != 0 && text >= 0 && text < UI_TEXT_COUNT) caption = g_ui_text[text];
    comms_ui().set_control_text(kStatusLine, caption);
}
