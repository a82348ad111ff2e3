// Source set-up: the maker's TQA command set and the Pacific source's, each programmed and then
// read back, and the immunity windows' set-up with its retries.
#include "comms/source_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_check.h"
#include "comms/source_output.h"
#include "comms/source_settings.h"
#include "wizard/test_kinds.h"

namespace {

void sleep_pause(unsigned ms, bool alertable) {
    if (alertable) SleepEx(ms, TRUE);
    else Sleep(ms);
}

constexpr int kReplySize = 128;
constexpr unsigned kSimulationTimeoutMs = 100;
constexpr unsigned kApplyTimeoutMs = 1000;
constexpr unsigned kTqaPauseMs = 25;
constexpr unsigned kPacificPauseMs = 500;
constexpr unsigned kPacificResetMs = 2000;
constexpr unsigned kPacificExecuteMs = 1000;
constexpr double kPacificVoltsPerRatio = 150.0;
constexpr double kPacificDirectFormLimit = 150.0;
constexpr int kApplyAttempts = 3;
constexpr unsigned kApplyDrainMs = 100;
constexpr unsigned kApplySettleMs = 100;
constexpr unsigned kDipsAfterSuccessMs = 500;
// Well under the 0.01 step of the sent value, so a source echoing another value still fails.
constexpr double kReadBackTolerance = 0.0005;

std::string printf_text(const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0,
                        double e = 0.0) {
    char text[512];
    std::snprintf(text, sizeof text, format, a, b, c, d, e);
    return text;
}

std::string framed(const char* what) {
    return std::string(what) + ", please ensure the source is ready to accept commands.";
}

void send(const std::string& text) {
    comms_send(text.c_str(), &g_source_link);
}

// One reply; false when no characters came, on either transport.
bool read_reply(std::string& reply) {
    char buf[kReplySize] = {};
    int n = comms_read_line(buf, kReplySize, &g_source_link);
    reply = n > 0 ? std::string(buf) : std::string();
    return n > 0;
}

// A read-back that never comes, or comes as no number, is a source that has gone.
bool query(const std::string& command, double& value) {
    const LinkExchange exchange(&g_source_link);
    send(command);
    std::string reply;
    const std::optional<double> read = read_reply(reply) ? reply_number(reply.c_str()) : std::nullopt;
    if (!read) {
        source_mark_lost();
        return false;
    }
    value = *read;
    return true;
}

bool three_phase_test() {
    return kind_is_three_phase(g_test_kind);
}

bool within_band(double read, double set, double low_factor, double high_factor) {
    // The band's ends count as inside even when the products land a rounding step off.
    const double slack = 1e-9 * std::fabs(set);
    return read >= low_factor * set - slack && read <= high_factor * set + slack;
}

// Collects the checks' outcome; the last failure's text is what the caller shows.
struct SetupRun {
    char* error_text;
    bool failed = false;

    void fail(const std::string& text) {
        failed = true;
        if (!error_text) return;
        std::snprintf(error_text, kSourceErrorTextSize, "%s", text.c_str());
    }

    void check_frequency(bool replied, double read, double set, bool in_range) {
        if (!replied) fail(framed("No response when verifying source frequency"));
        else if (!in_range)
            fail(printf_text("Unable to set source frequency (sent:%0.2fhz, source frequency:%0.2fhz)", set, read));
    }

    void check_voltage(bool replied, double read, double set, bool in_range) {
        if (!replied) fail(framed("No response when verifying source voltage"));
        else if (!in_range)
            fail(printf_text("Unable to set source voltage ph1 (sent:%0.2fV, source voltage:%0.2fV)", set, read));
    }
};

// ---- Pacific source ----

void pacific_send_after(unsigned pause_ms, const std::string& text) {
    device_pause(pause_ms);
    send(text);
}

// Stops early only for the refusals that make programming pointless.
bool pacific_release_output(SetupRun& run) {
    send("*RST;\n");
    device_pause(kPacificResetMs);
    send(":SENSE:PATH,1;\n");
    device_pause(kPacificPauseMs);
    send(":OUTP?;\n");
    std::string reply;
    if (!read_reply(reply)) {
        run.fail(framed("Unable to verify source output"));
        return false;
    }
    // An output that may be on is switched off before programming.
    if (reply_output_on(reply.c_str()).value_or(true)) send(":OUTP,OFF;\n");
    pacific_send_after(kPacificPauseMs, "SYST:BEEP;\n");
    pacific_send_after(kPacificPauseMs, "*LLO;\n");
    return true;
}

bool pacific_program_three_phase(SetupRun& run, double f, double u) {
    device_pause(kPacificPauseMs);
    double ratio = 0.0;
    if (!query(":XFMRRATIO?;\n", ratio)) {
        pacific_send_after(kPacificPauseMs, "*GTL;\n");
        run.fail(framed("Unable to verify transformer ratio"));
        return false;
    }
    const double limit = ratio * kPacificVoltsPerRatio;
    if (u > limit) {
        pacific_send_after(kPacificPauseMs, "*GTL;\n");
        run.fail(printf_text("Source unable to output requested voltage in 3 phase, max voltage available is %0.2fV",
                             limit));
        return false;
    }
    const std::string lines[] = {
        printf_text(":PROG:NAME 1;:PROG:DEF,FORM,3,COUPL,XFMR,FREQ,%0.2f;\n", f),
        printf_text(":PROG:NAME 1;:PROG:DEF,VOLT1,%0.2f,VOLT2,%0.2f,VOLT3,%0.2f;\n", u, u, u),
        ":PROG:NAME 1;:PROG:DEF,WAVEFORM1,1,WAVEFORM2,1,WAVEFORM3,1;\n",
        ":PROG:NAME 1;:PROG:DEF,CURR:LIM,16,PHAS2,120,PHAS3,240;\n",
        ":PROG:NAME 1;:PROG:DEF,EVENTS,1,AUTORMS,1,NSEGS,0;\n",
        ":PROG:NAME 1;:PROG:EXEC;\n",
    };
    for (const auto& line : lines) pacific_send_after(kPacificPauseMs, line);
    device_pause(kPacificExecuteMs);
    return true;
}

void pacific_program_single_phase(double f, double u) {
    pacific_send_after(kPacificPauseMs, u > kPacificDirectFormLimit ? ":FORM,2;\n" : ":FORM,1;\n");
    pacific_send_after(kPacificPauseMs, ":COUPL,DIRECT;\n");
    pacific_send_after(kPacificPauseMs, printf_text(":FREQ,%0.2f;\n", f));
    pacific_send_after(kPacificPauseMs, printf_text(":VOLT,%0.2f;\n", u));
    pacific_send_after(kPacificPauseMs, ":WAVEFORM,1;\n");
}

// Programs the supply: the stored program for a three-phase test, the direct form otherwise.
// False when the source refused what makes the rest pointless.
bool pacific_program(SetupRun& run, double f, double u) {
    if (three_phase_test()) return pacific_program_three_phase(run, f, u);
    pacific_program_single_phase(f, u);
    return true;
}

void pacific_check_supply(SetupRun& run, double f, double u) {
    double read = 0.0;
    device_pause(kPacificPauseMs);
    bool replied = query(":FREQ?;\n", read);
    run.check_frequency(replied, read, f, replied && read_back_matches(read, f));

    device_pause(kPacificPauseMs);
    replied = query(":VOLT1?\n", read);
    run.check_voltage(replied, read, u, replied && within_band(read, u, 0.9, 1.1));
}

void pacific_verify(SetupRun& run, double f, double u) {
    pacific_check_supply(run, f, u);

    device_pause(kPacificPauseMs);
    send(":OUTP?;\n");
    std::string reply;
    if (!read_reply(reply)) run.fail(framed("No response when verifying source output status"));
    else if (reply_output_on(reply.c_str()).value_or(true)) send(":OUTP OFF;\n");

    pacific_send_after(kPacificPauseMs, "*GTL;\n");
    if (!run.failed) send("SYST:BEEP;\n");
}

void pacific_setup(SetupRun& run, double f, double u) {
    if (!pacific_release_output(run)) return;
    if (pacific_program(run, f, u)) pacific_verify(run, f, u);
}

// ---- TQA sources ----

void tqa_send(const std::string& text) {
    send(text);
    device_pause(kTqaPauseMs);
}

void send_transformer_lines(bool transformer) {
    if (transformer) {
        send("AMPLIF,TRANS,ON\n");
        send("AMPLIF,AUTO,OFF\n");
    } else {
        send("AMPLIF,TRANS,OFF\n");
    }
}

// The output is on when every relay of the reply is closed for the source's kind.
bool relay_reply_shows_output_on(const std::string& reply, int model) {
    const int closed = relays_closed(reply.c_str(), model);
    return is_three_phase_source(model) ? closed == 3 && std::count(reply.begin(), reply.end(), ',') == 2
                                        : closed == 1 && reply.find(',') == std::string::npos;
}

void tqa_program(double f, double u) {
    send("program,recall,0\n");
    send("*esr?\n");
    std::string ignored;
    read_reply(ignored);
    tqa_send("beep\n");
    tqa_send("output,off\n");

    send_transformer_lines(g_source_link.model == MODEL_TQA100 && g_source_transformer);
    device_pause(kTqaPauseMs);

    tqa_send(printf_text("frequency,%0.2f\n", f));
    tqa_send(printf_text("amplitude,ch1a,%0.2f\n", u));
    if (three_phase_test()) {
        tqa_send(printf_text("amplitude,ch2a,%0.2f\n", u));
        tqa_send(printf_text("amplitude,ch3a,%0.2f\n", u));
        tqa_send("offset,ph2,120\n");
        tqa_send("offset,ph3,240\n");
        tqa_send("wiring,3phase\n");
    } else {
        tqa_send("wiring,1phase\n");
    }
    tqa_send("amplifier,couple,ac\n");
    tqa_send("amplifier,sense,wire4\n");
}

void tqa_verify(SetupRun& run, double f, double u) {
    double read = 0.0;
    bool replied = query("config,38?\n", read);
    run.check_frequency(replied, read, f, replied && within_band(read, f, 0.98, 1.02));
    device_pause(kTqaPauseMs);

    replied = query("config,39?\n", read);
    run.check_voltage(replied, read, u, replied && within_band(read, u, 0.98, 1.02));
    device_pause(kTqaPauseMs);

    send("relay?\n");
    std::string reply;
    if (!read_reply(reply)) run.fail(framed("No response when verifying source output status"));
    else if (relay_reply_shows_output_on(reply, g_source_link.model)) send("output,off\n");

    if (!run.failed) send("beep\n");
}

// ---- The immunity windows' set-up ----

enum class AmplifierRule { by_transformer_flag, by_voltage, none };
enum class TextStyle { joined, dc_dips, dc_ripple, separate_three_phase, frequency_and_ch1 };
enum class Compare { exact, rounded, rounded_frequency_and_ch1 };

struct MemberRule {
    AmplifierRule amplifier;
    TextStyle text;
    bool drain;
    bool wait_after_send;
    bool dc4_first;
    bool dc_read_backs;       // config 71 to 73 instead of 39 to 41
    bool only_ch1;            // frequency and channel 1 read back, whatever the test
    Compare compare;
    bool opens_link;
};

// One row per member, in the order of SourceApplyMember.
constexpr MemberRule kMemberRules[] = {
    /* dips */ {AmplifierRule::by_transformer_flag, TextStyle::joined, true, true, false, false, false,
                Compare::exact, true},
    /* dc_dips */ {AmplifierRule::by_transformer_flag, TextStyle::dc_dips, false, true, false, true, false,
                   Compare::exact, false},
    /* dc_ripple */ {AmplifierRule::by_transformer_flag, TextStyle::dc_ripple, false, true, false, false, false,
                     Compare::rounded, true},
    /* harmonics_immunity */ {AmplifierRule::by_transformer_flag, TextStyle::joined, true, true, false, false,
                              false, Compare::exact, false},
    /* frequency_variation */ {AmplifierRule::by_transformer_flag, TextStyle::joined, true, true, true, false,
                               false, Compare::exact, false},
    /* voltage_fluctuation */ {AmplifierRule::by_transformer_flag, TextStyle::separate_three_phase, true, true,
                               false, false, false, Compare::rounded_frequency_and_ch1, false},
    /* flicker_simulation */ {AmplifierRule::by_transformer_flag, TextStyle::frequency_and_ch1, true, false,
                              false, false, true, Compare::exact, false},
    /* inrush_evaluation */ {AmplifierRule::none, TextStyle::frequency_and_ch1, true, false, false, false, true,
                             Compare::exact, false},
    /* impedance */ {AmplifierRule::by_voltage, TextStyle::frequency_and_ch1, true, false, false, false, true,
                     Compare::exact, false},
    /* wizard_supply */ {AmplifierRule::by_transformer_flag, TextStyle::joined, true, true, false, false, false,
                         Compare::exact, false},
};
static_assert(std::size(kMemberRules) == static_cast<std::size_t>(SourceApplyMember::wizard_supply) + 1);

std::string joined_text(bool three_phase, double f, const double (&a)[3]) {
    if (three_phase)
        return printf_text("wiring,3phase;Frequency,%0.2f;amplitude,ch1a,%0.2f;amplitude,ch2a,%0.2f;amplitude,ch3a,"
                           "%0.2f;offset,ph2,120;offset,ph3,240;\n",
                           f, a[0], a[1], a[2]);
    if (is_three_phase_source(g_source_link.model))
        return printf_text("wiring,1phase;Frequency,%0.2f;amplitude,ch1a,%0.2f;\n", f, a[0]);
    return printf_text("Frequency,%0.2f;amplitude,ch1a,%0.2f;\n", f, a[0]);
}

// The programming sends of one attempt; most members send a single text.
std::vector<std::string> programming_texts(const MemberRule& rule, bool three_phase_text, double f,
                                           const double (&a)[3]) {
    switch (rule.text) {
    case TextStyle::dc_dips:
        if (three_phase_text)
            return {printf_text("wiring,3phase;\nFrequency,%0.2f;amplitude,ch1a,%0.2f;\namplitude,ch2a,%0.2f;\n"
                                "amplitude,ch3a,%0.2f;\noffset,ph2,120;offset,ph3,240;\n",
                                f, a[0], a[1], a[2])};
        return {printf_text("wiring,1phase;\nFrequency,%0.2f;amplitude,ch1a,%0.2f;\n", f, a[0])};
    case TextStyle::dc_ripple:
        return {printf_text("wiring,1phase;\nFrequency,%0.2f\namplitude,ch1a,%0.2f;\n", f, a[0])};
    case TextStyle::separate_three_phase:
        if (three_phase_text)
            return {"wiring,3phase;\n",
                    printf_text("Frequency,%0.2f;\n", f),
                    printf_text("amplitude,ch1a,%0.2f;\n", a[0]),
                    printf_text("amplitude,ch2a,%0.2f;\n", a[1]),
                    printf_text("amplitude,ch3a,%0.2f;\n", a[2]),
                    "offset,ph2,120;\n",
                    "offset,ph3,240;\n"};
        return {joined_text(false, f, a)};
    case TextStyle::frequency_and_ch1:
        return {printf_text("Frequency,%0.2f;amplitude,ch1a,%0.2f;\n", f, a[0])};
    case TextStyle::joined: break;
    }
    return {joined_text(three_phase_text, f, a)};
}

double as_sent(double value) {
    char sent[64];
    std::snprintf(sent, sizeof sent, "%0.2f", value);
    return std::strtod(sent, nullptr);
}

bool value_matches(const MemberRule& rule, int read_back_index, double read, double set) {
    const bool rounded = rule.compare == Compare::rounded ||
                         (rule.compare == Compare::rounded_frequency_and_ch1 && read_back_index < 2);
    // Rounded or not, the value compared is the one the source was sent, with two decimals:
    // 253.495 goes out as "253.50" and comes back as a whole 254.
    if (rounded) return std::lround(read) == std::lround(as_sent(set));
    return read_back_matches(read, set);
}

bool apply_attempt(const MemberRule& rule, const SourceApplyRequest& request,
                   const std::vector<std::string>& texts, bool three_phase_read_backs, double f) {
    if (rule.dc4_first) send(kDc4Command);
    if (rule.drain) comms_drain(&g_source_link, static_cast<int>(kApplyDrainMs));
    const bool separate = texts.size() > 1;
    for (const auto& text : texts) {
        send(text);
        if (separate) device_pause(kApplySettleMs);
    }
    if (rule.wait_after_send && !separate) device_pause(kApplySettleMs);

    const int first_item = rule.dc_read_backs ? 71 : 39;
    struct ReadBack {
        int item;
        double set;
    };
    std::vector<ReadBack> read_backs;
    if (!rule.dc_read_backs) read_backs.push_back({38, f});
    read_backs.push_back({first_item, request.amplitude[0]});
    if (three_phase_read_backs && !rule.only_ch1) {
        read_backs.push_back({first_item + 1, request.amplitude[1]});
        read_backs.push_back({first_item + 2, request.amplitude[2]});
    }
    bool all_match = true;
    int index = rule.dc_read_backs ? 1 : 0;  // 0 frequency, 1 channel 1, 2 and 3 the others
    for (const auto& rb : read_backs) {
        if (source_lost()) return false;
        if (separate) device_pause(kApplySettleMs);
        double read = 0.0;
        if (!query("config," + std::to_string(rb.item) + "?\n", read) || !value_matches(rule, index, read, rb.set))
            all_match = false;
        ++index;
    }
    return all_match;
}

}  // namespace

DevicePauseFn g_device_pause = sleep_pause;

void device_pause(unsigned ms, bool alertable) {
    g_device_pause(ms, alertable);
}

bool read_back_matches(double read, double set) {
    return std::fabs(read - as_sent(set)) <= kReadBackTolerance;
}

bool source_setup(char* error_text) {
    if (comms_open_close(LINK_OPEN, &g_source_link) != 0) return g_simulation_mode;
    if (g_simulation_mode) comms_set_timeout(kSimulationTimeoutMs, &g_source_link);

    SetupRun run{error_text};
    const double f = g_source_settings.frequency_hz;
    const double u = g_source_settings.voltage_v;
    if (g_source_link.model == MODEL_PACIFIC_UPC) {
        pacific_setup(run, f, u);
    } else {
        tqa_program(f, u);
        tqa_verify(run, f, u);
    }
    comms_open_close(LINK_CLOSE, &g_source_link);
    return g_simulation_mode || !run.failed;
}

bool source_supply_setup() {
    const double f = g_source_settings.frequency_hz;
    const double u = g_source_settings.voltage_v;
    if (g_source_link.model != MODEL_PACIFIC_UPC) {
        SourceApplyRequest request;
        request.member = SourceApplyMember::wizard_supply;
        request.frequency_hz = f;
        request.amplitude[0] = request.amplitude[1] = request.amplitude[2] = u;
        return source_apply_and_verify(request);
    }
    // Without the reset of the wizard's set-up, which would switch an output that is on off.
    char error[kSourceErrorTextSize] = {};
    SetupRun run{error};
    if (pacific_program(run, f, u)) pacific_check_supply(run, f, u);
    if (run.failed) comms_ui().message_box(nullptr, error, "Setup Failed", 0);
    return !run.failed;
}

bool source_apply_and_verify(const SourceApplyRequest& request) {
    const MemberRule& rule = kMemberRules[static_cast<int>(request.member)];
    const bool opens = rule.opens_link && !request.link_held;
    if (opens) comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link);

    if (g_source_link.model == MODEL_TQA100) {
        if (rule.amplifier == AmplifierRule::by_transformer_flag) send_transformer_lines(g_source_transformer);
        else if (rule.amplifier == AmplifierRule::by_voltage)
            send_transformer_lines(request.amplitude[0] >= kTransformerThresholdV);
    }

    double f = request.frequency_hz;
    if (request.member == SourceApplyMember::dc_ripple) {
        send(request.ripple_type == 1 || request.ripple_type == 2 ? "IEC417,3PHASE\n" : "IEC417,1PHASE\n");
        if (request.ripple_type == 2) f *= 2.0;
    }
    const bool three_phase_kind = three_phase_test();
    const bool three_phase_text =
        request.member == SourceApplyMember::dips ? request.window_three_phase : three_phase_kind;
    const std::vector<std::string> texts = programming_texts(rule, three_phase_text, f, request.amplitude);

    // Every LAN link shares one time-out: the analyser's is given back afterwards.
    const std::uint32_t lan_timeout_before = g_lan_timeout_ms.load();
    comms_set_timeout(kApplyTimeoutMs, &g_source_link);
    bool matched = false;
    // A source that has gone is not asked twice more.
    for (int attempt = 0; attempt < kApplyAttempts && !matched && !source_lost(); ++attempt)
        matched = apply_attempt(rule, request, texts, three_phase_kind, f);
    if (g_source_link.interface == LINK_LAN) g_lan_timeout_ms = lan_timeout_before;

    if (matched && request.member == SourceApplyMember::dips) device_pause(kDipsAfterSuccessMs);
    if (opens) comms_open_close(LINK_CLOSE, &g_source_link);
    if (!matched && !request.quiet)
        comms_ui().message_box(nullptr, "Unable to setup source, restart the source and try again", "Setup Failed", 0);
    return matched;
}
