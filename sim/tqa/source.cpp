// The TQA AC sources: their command table, state and identification.
#include "sim/tqa/source.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace sim::tqa {

namespace {

constexpr std::string_view manufacturer = "ORVANTA";
constexpr double default_frequency = 50.0;
constexpr double default_amplitude = 230.0;
constexpr double default_offsets[3] = {0.0, 120.0, 240.0};

// Configuration items the program reads back after programming the output.
constexpr int config_frequency = 38;
constexpr int config_amplitude_first = 39;  // 39, 40, 41: channels 1 to 3
constexpr int config_dc_level_first = 71;   // 71, 72, 73: DC levels of channels 1 to 3
constexpr int config_item_count = 256;
constexpr int config_phase_selection = 119;  // 0..2 one phase plays the sequence, 3 all
// Step lines a table holds: a repeat table of 1620 changes a minute takes 3240 levels.
constexpr int max_steps = 10000;

// Firmware 1_32 is the oldest the program accepts without a warning.
std::string firmware_text(Firmware firmware) {
    switch (firmware) {
    case Firmware::old: return "1_31";
    case Firmware::dotted: return "1.32";
    // The break leads to the return after the switch, so the function also returns a text for a
    // value that matches no enumerator.
    case Firmware::current: break;
    }
    return "1_40";
}

using S = Source;
// One entry serves the setting and the query form of a command, so a handler has to look at
// cmd.query itself: CONFIG and SEQUEN answer both forms, RELAY only the query, FREQUE only the
// setting. Apart from output, which leaves the parsing to switch_setting, the handlers below check
// the whole line before they change a setting, so a rejected command leaves the settings as they
// were.
constexpr CommandEntry<S> commands[] = {
    {"*IDN", &S::identify},
    {"*ESR", &S::event_status},
    {"*RST", &S::reset},
    {"PROGRA", &S::program},
    {"OUTPUT", &S::output},
    {"RELAY", &S::relays},
    {"FREQUE", &S::frequency},
    {"AMPLIT", &S::amplitude},
    {"OFFSET", &S::offset},
    {"WIRING", &S::wiring},
    {"CONFIG", &S::config},
    // Settings with nothing to read back: remembered as sent.
    {"BEEP", &S::setting},
    {"AMPLIF", &S::amplifier},
    {"IEC417", &S::ripple},
    {"IEC413", &S::flat_curve},
    {"MODE", &S::mode},
    {"SEQUEN", &S::sequence},
    {"SEQDC", &S::dc_sequence},
    {"STOP", &S::stop},
    {"HARMSE", &S::harmonic_table},
    {"HARMON", &S::interharmonic},
};

std::optional<int> whole_number(std::string_view text) {
    auto v = parse_number(text);
    // A NaN fails the comparison with its own floor and an infinity fails the 1e6 limit, so only
    // values that fit an int reach the cast, which would be undefined otherwise. 12 passes, 12.5
    // does not.
    if (!v || *v != std::floor(*v) || std::abs(*v) > 1e6) return std::nullopt;
    return static_cast<int>(*v);
}

// "PH1".."PH3" -> 0..2, "ALL" -> -1.
std::optional<int> event_phase(std::string_view name) {
    if (equals_no_case(name, "ALL")) return -1;
    if (name.size() == 3 && equals_no_case(name.substr(0, 2), "PH") && name[2] >= '1' && name[2] <= '3')
        return name[2] - '1';
    return std::nullopt;
}

// "ch2a" -> 1; the 'b' channels carry harmonic content and are only remembered.
std::optional<int> channel_index(std::string_view name, char bank) {
    // The fourth letter is lowered before it is compared, so bank has to be passed in lower case,
    // 'a' or 'b'. The casts to unsigned char are needed because std::tolower is undefined for a
    // negative char.
    if (name.size() != 4 || std::tolower(static_cast<unsigned char>(name[0])) != 'c' ||
        std::tolower(static_cast<unsigned char>(name[1])) != 'h' || name[2] < '1' || name[2] > '3' ||
        std::tolower(static_cast<unsigned char>(name[3])) != bank)
        return std::nullopt;
    return name[2] - '1';
}

std::optional<int> phase_index(std::string_view name) {
    if (name.size() != 3 || !equals_no_case(name.substr(0, 2), "ph") || name[2] < '1' || name[2] > '3')
        return std::nullopt;
    return name[2] - '1';
}

}  // namespace

// The base class is built before the members, so state_ exists when playback_ receives it. A
// serial in the entry wins over the personality's own, and a relay count other than 2 becomes 1.
// set_firmware puts serial_ and the personality's name into the identification, so it can run only
// after both are set.
Source::Source(const Personality& personality, const DeviceEntry& entry)
    : personality_(personality),
      serial_(entry.serial.empty() ? std::string(personality.serial) : entry.serial),
      single_phase_relays_(entry.single_phase_relays == 2 ? 2 : 1),
      sequence_reply_(entry.sequence_reply),
      playback_(state_, personality.phases) {
    state_.personality = std::string(personality.name);
    set_firmware(entry.firmware);
    reset_state(Clock::now());
}

// The factor scales the guard of 250 ms: 0.1 gives 25 ms. Multiplying by a double yields a
// floating-point duration, which needs the cast to become the clock's own duration.
void Source::set_time_scale(double factor) {
    // The program's two starts go out back to back, so a quarter of a second of real time is more
    // than any loaded machine takes between them; only the twin of the start before waits for it.
    playback_.set_repeat_guard(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(250) * factor));
}

void Source::set_firmware(Firmware firmware) {
    state_.id_reply = std::string(manufacturer) + "," + std::string(personality_.name) + "," + serial_ + "," +
                      firmware_text(firmware);
}

// Common to construction, *RST, a recalled program and power-off. All three channels get the
// defaults even on a single-phase source; amplitude rejects channels 2 and 3 there, so CONFIG
// items 40 and 41 keep reading the default level. The esr value and the identification are left as
// they are.
void Source::reset_state(Clock::time_point now) {
    state_.frequency = default_frequency;
    for (int i = 0; i < 3; ++i) {
        state_.amplitude[i] = default_amplitude;
        state_.offset[i] = default_offsets[i];
    }
    state_.wiring = personality_.phases == 3 ? "3phase" : "1phase";
    state_.output_on = false;
    playback_.reset(now);
}

void Source::power_off(Clock::time_point now) {
    // The test has to come before reset_state, which clears output_on itself and would hide that
    // the output was on. playback_ hears of a switch only when there was one. esr is cleared
    // separately because reset_state does not touch it.
    if (state_.output_on) {
        state_.output_on = false;
        playback_.output_switched(now);
    }
    reset_state(now);
    state_.esr = 0;
}

std::optional<std::string> Source::handle(const Command& cmd, Clock::time_point now) {
    return dispatch(*this, commands, cmd, now);
}

std::optional<std::string> Source::reset(const Command& cmd, Clock::time_point now) {
    if (cmd.query) return reject(cmd);
    reset_state(now);
    return remember("*RST", cmd);
}

// "program,recall,N" brings back a stored set-up; all of them hold the power-on one.
std::optional<std::string> Source::program(const Command& cmd, Clock::time_point now) {
    // The third field only has to be present. Its value is not read, because every stored set-up
    // leads to the same reset_state.
    if (cmd.query || cmd.fields.size() != 3 || !equals_no_case(cmd.fields[1], "recall")) return reject(cmd);
    reset_state(now);
    return remember("PROGRA", cmd);
}

std::optional<std::string> Source::output(const Command& cmd, Clock::time_point now) {
    // The old value is kept because switch_setting is given output_on itself. A line that leaves
    // it as it was, such as a second "on", is not passed to playback_ as a switch.
    bool was_on = state_.output_on;
    auto reply = switch_setting(cmd, "on", "off", state_.output_on);
    if (state_.output_on != was_on) playback_.output_switched(now);
    return reply;
}

// One field per output relay: a single-phase source has one; a three-phase source
// closes all three for three-phase wiring and only the first for single-phase wiring.
std::optional<std::string> Source::relays(const Command& cmd, Clock::time_point) {
    if (!cmd.query || cmd.fields.size() != 1) return reject(cmd);
    const char* on = state_.output_on ? "1" : "0";
    if (personality_.phases == 1) return std::string(on);
    if (!state_.output_on) return std::string("0,0,0");
    if (state_.wiring == "3phase") return std::string("1,1,1");
    return std::string(single_phase_relays_ == 2 ? "1,1,0" : "1,0,0");
}

std::optional<std::string> Source::frequency(const Command& cmd, Clock::time_point now) {
    if (cmd.query || cmd.fields.size() != 2) return reject(cmd);
    auto value = parse_number(cmd.fields[1]);
    if (!value) return reject(cmd);
    state_.frequency = *value;
    playback_.steady_changed(now);
    return remember("FREQUE", cmd);
}

std::optional<std::string> Source::amplitude(const Command& cmd, Clock::time_point now) {
    if (cmd.query || cmd.fields.size() != 3) return reject(cmd);
    auto value = parse_number(cmd.fields[2]);
    if (!value) return reject(cmd);
    // The a channels set the level itself, which CONFIG items 39 to 41 read back. The b channels
    // go to playback_ alone and leave state_.amplitude unchanged.
    if (auto ch = channel_index(cmd.fields[1], 'a')) {
        if (*ch >= personality_.phases) return reject(cmd);
        state_.amplitude[*ch] = *value;
        playback_.steady_changed(now);
    } else if (auto b = channel_index(cmd.fields[1], 'b')) {
        // The second channel carries the injected content: its level scales it, 0 removes it.
        if (*b >= personality_.phases) return reject(cmd);
        playback_.set_second_channel(*b, *value, now);
    } else {
        return reject(cmd);
    }
    return remember("AMPLIT," + command_word(cmd.fields[1]), cmd);
}

std::optional<std::string> Source::offset(const Command& cmd, Clock::time_point) {
    if (cmd.query || cmd.fields.size() != 3) return reject(cmd);
    auto ph = phase_index(cmd.fields[1]);
    auto value = parse_number(cmd.fields[2]);
    if (!ph || !value) return reject(cmd);
    state_.offset[*ph] = *value;
    return remember("OFFSET," + command_word(cmd.fields[1]), cmd);
}

std::optional<std::string> Source::wiring(const Command& cmd, Clock::time_point) {
    if (cmd.query || cmd.fields.size() != 2) return reject(cmd);
    // The wiring is stored in one fixed spelling whatever case was sent, because relays compares
    // it with "3phase" letter by letter. A single-phase source refuses three-phase wiring.
    if (equals_no_case(cmd.fields[1], "1phase")) state_.wiring = "1phase";
    else if (equals_no_case(cmd.fields[1], "3phase") && personality_.phases == 3) state_.wiring = "3phase";
    else return reject(cmd);
    return remember("WIRING", cmd);
}

// "AMPLIF,TRANS,ON", "amplifier,couple,ac": each setting is kept under its own second word
// ("AMPLIF,TRANS"), so the transformer choice survives the coupling and sense lines.
std::optional<std::string> Source::amplifier(const Command& cmd, Clock::time_point) {
    if (cmd.query || cmd.fields.size() != 3) return reject(cmd);
    return remember("AMPLIF," + command_word(cmd.fields[1]), cmd);
}

// Read-backs of the programmed output; other items read as 0. Writing item 119 picks the phase
// a sequence plays on; other items written are only remembered.
std::optional<std::string> Source::config(const Command& cmd, Clock::time_point) {
    if (!cmd.query) {
        if (cmd.fields.size() != 3) return reject(cmd);
        auto item = whole_number(cmd.fields[1]);
        auto value = parse_number(cmd.fields[2]);
        if (!item || !value || *item < 0 || *item >= config_item_count) return reject(cmd);
        if (*item == config_phase_selection) {
            // The number parsed above may have a fraction, so the selection is parsed again as a
            // whole number.
            auto selection = whole_number(cmd.fields[2]);
            if (!selection || *selection < 0 || *selection > 3) return reject(cmd);
            // A single-phase source has one phase to play on, so a valid selection of 0 to 3 ends
            // as 0 there.
            playback_.set_selection(personality_.phases == 1 ? 0 : *selection);
        }
        return remember("CONFIG," + std::to_string(*item), cmd);
    }
    if (cmd.fields.size() != 2) return reject(cmd);
    int item = -1;
    const std::string& text = cmd.fields[1];
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), item);
    // from_chars skips no leading blank and takes no plus sign. ec catches empty text and
    // overflow; the check of end catches a tail, as in "38x" or "38.0".
    if (ec != std::errc{} || end != text.data() + text.size() || item < 0 || item >= config_item_count)
        return reject(cmd);
    if (item == config_frequency) return format_fixed2(state_.frequency);
    if (item >= config_amplitude_first && item < config_amplitude_first + 3)
        return format_fixed2(state_.amplitude[item - config_amplitude_first]);
    // DC levels have no store of their own: item 72 gives index 72 - 71 = 1 and returns the same
    // amplitude as item 40.
    if (item >= config_dc_level_first && item < config_dc_level_first + 3)
        return format_fixed2(state_.amplitude[item - config_dc_level_first]);
    return std::string("0");
}

// "mode,gen|dc|harm|dual|IEC61000".
std::optional<std::string> Source::mode(const Command& cmd, Clock::time_point now) {
    if (cmd.query || cmd.fields.size() != 2) return reject(cmd);
    // The names below are compared in upper case, and IEC61000 by its first six characters, the
    // form command_word gives.
    std::string m = command_word(std::string_view(cmd.fields[1]));
    OutputMode mode;
    if (m == "GEN") mode = OutputMode::gen;
    else if (m == "DC") mode = OutputMode::dc;
    else if (m == "HARM") mode = OutputMode::harm;
    else if (m == "DUAL") mode = OutputMode::dual;
    else if (m == "IEC610") mode = OutputMode::iec61000;
    else return reject(cmd);
    playback_.set_mode(mode, now);
    return remember("MODE", cmd);
}

std::string Source::sequence_state(Clock::time_point now) const {
    // For a table playing step 4 after two finished runs, the three wordings are "1", "4" and
    // "1,2". When nothing plays they are "0", "0" and "0," followed by the count. flag leaves the
    // switch and uses the last return.
    const bool playing = playback_.playing(now);
    switch (sequence_reply_) {
    case SequenceReply::flag: break;
    case SequenceReply::step: return playing ? std::to_string(playback_.step_playing(now)) : "0";
    case SequenceReply::runs: return (playing ? "1," : "0,") + std::to_string(playback_.runs_completed(now));
    }
    return playing ? "1" : "0";
}

// "sequen,clear|single|repeat|start", "sequence,start", "SEQUENCE?" (a number other than 0 while
// a table plays, one that begins with 0 once a single run has ended), "sequen,event,PHn|ALL,shift,
// angle" and the step lines "sequen,k,V,Hz,half-periods[,flag][,step|linear]".
std::optional<std::string> Source::sequence(const Command& cmd, Clock::time_point now) {
    if (cmd.query) {
        if (cmd.fields.size() != 1) return reject(cmd);
        return sequence_state(now);
    }
    if (cmd.fields.size() < 2) return reject(cmd);
    const std::string& what = cmd.fields[1];
    if (cmd.fields.size() == 2) {
        if (equals_no_case(what, "clear")) playback_.clear_sequence();
        else if (equals_no_case(what, "single")) playback_.set_repeat(false);
        else if (equals_no_case(what, "repeat")) playback_.set_repeat(true);
        else if (equals_no_case(what, "start")) playback_.start(false, now);
        else return reject(cmd);
        return remember("SEQUEN", cmd);
    }
    if (equals_no_case(what, "event")) {
        if (cmd.fields.size() != 5) return reject(cmd);
        auto phase = event_phase(cmd.fields[2]);
        auto shift = parse_number(cmd.fields[3]);
        auto angle = parse_number(cmd.fields[4]);
        if (!phase || !shift || !angle || !std::isfinite(*shift) || !std::isfinite(*angle)) return reject(cmd);
        // ALL is -1 and passes on every source, while PH2 on a single-phase source is 1 and is
        // rejected.
        if (*phase >= personality_.phases) return reject(cmd);
        playback_.set_event({*phase, *shift, *angle});
        return remember("SEQUEN,EVENT", cmd);
    }
    auto index = whole_number(what);
    // The fields are command, step number, volts, hertz and half-periods, plus at most two
    // options, hence 5 to 7. Steps count from 1 to 10000.
    if (!index || *index < 1 || *index > max_steps || cmd.fields.size() < 5 || cmd.fields.size() > 7) return reject(cmd);
    auto volts = parse_number(cmd.fields[2]);
    auto hz = parse_number(cmd.fields[3]);
    auto half_periods = whole_number(cmd.fields[4]);
    // 0 V is allowed, so a step can drop the voltage out, but 0 Hz is not, as a half-period would
    // then have no finite length. At 50 Hz a half-period is 10 ms, so 25 of them last 0.25 s.
    // half_periods needs no finite check because whole_number has refused such values.
    if (!volts || !hz || !half_periods || *half_periods < 0 || !std::isfinite(*volts) || *volts < 0.0 ||
        !std::isfinite(*hz) || *hz <= 0.0)
        return reject(cmd);
    SequenceStep step;
    step.volts = *volts;
    step.frequency = *hz;
    step.half_periods = *half_periods;
    // Trace of "sequen,3,230,50,10,1,linear": field 5 is "1" and sets shifted, field 6 sets
    // linear. A flag counts only in field 5, so "linear,1" is rejected. Of two shape words the
    // later one holds.
    for (std::size_t i = 5; i < cmd.fields.size(); ++i) {
        const std::string& f = cmd.fields[i];
        if (equals_no_case(f, "step")) step.linear = false;
        else if (equals_no_case(f, "linear")) step.linear = true;
        else if (auto flag = whole_number(f); flag && i == 5 && (*flag == 0 || *flag == 1)) step.shifted = *flag == 1;
        else return reject(cmd);
    }
    playback_.set_step(*index, step);
    return remember("SEQUEN,STEP", cmd);
}

// "seqdc,clear|single|repeat|start" and the DC step lines "seqdc,k,V,seconds,step|linear".
std::optional<std::string> Source::dc_sequence(const Command& cmd, Clock::time_point now) {
    if (cmd.query) {
        if (cmd.fields.size() != 1) return reject(cmd);
        return sequence_state(now);
    }
    if (cmd.fields.size() == 2) {
        const std::string& what = cmd.fields[1];
        // The DC table has its own clear and repeat calls but shares start with the AC table; true
        // picks the DC one, where sequence passes false.
        if (equals_no_case(what, "clear")) playback_.clear_dc_sequence();
        else if (equals_no_case(what, "single")) playback_.set_dc_repeat(false);
        else if (equals_no_case(what, "repeat")) playback_.set_dc_repeat(true);
        else if (equals_no_case(what, "start")) playback_.start(true, now);
        else return reject(cmd);
        return remember("SEQDC", cmd);
    }
    // The shape word is required here and there is no flag, so the count is fixed at five.
    if (cmd.fields.size() != 5) return reject(cmd);
    auto index = whole_number(cmd.fields[1]);
    auto volts = parse_number(cmd.fields[2]);
    auto secs = parse_number(cmd.fields[3]);
    if (!index || *index < 1 || *index > max_steps || !volts || !secs || !std::isfinite(*volts) || *volts < 0.0 ||
        !std::isfinite(*secs) || *secs < 0.0)
        return reject(cmd);
    SequenceStep step;
    step.volts = *volts;
    step.seconds = *secs;
    if (equals_no_case(cmd.fields[4], "linear")) step.linear = true;
    else if (!equals_no_case(cmd.fields[4], "step")) return reject(cmd);
    playback_.set_dc_step(*index, step);
    return remember("SEQDC,STEP", cmd);
}

std::optional<std::string> Source::stop(const Command& cmd, Clock::time_point now) {
    if (cmd.query || cmd.fields.size() != 1) return reject(cmd);
    playback_.stop(now);
    return remember("STOP", cmd);
}

// "IEC417,1PHASE|3PHASE" picks the ripple's form, "IEC417,RIPPLE,percent" sets its level.
std::optional<std::string> Source::ripple(const Command& cmd, Clock::time_point now) {
    if (cmd.query) return reject(cmd);
    if (cmd.fields.size() == 2 && (equals_no_case(cmd.fields[1], "1PHASE") || equals_no_case(cmd.fields[1], "3PHASE"))) {
        playback_.set_ripple_form(equals_no_case(cmd.fields[1], "3PHASE"));
        // The form and the level have separate keys, so neither displaces the other as remembered.
        return remember("IEC417", cmd);
    }
    if (cmd.fields.size() != 3 || !equals_no_case(cmd.fields[1], "RIPPLE")) return reject(cmd);
    auto percent = parse_number(cmd.fields[2]);
    if (!percent || !std::isfinite(*percent) || *percent < 0.0 || *percent > 100.0) return reject(cmd);
    playback_.set_ripple(*percent, now);
    return remember("IEC417,RIPPLE", cmd);
}

// "IEC413,flat,class1..3" (95, 90, 80 % of the peak) or "IEC413,flat,classx,N" (N %).
std::optional<std::string> Source::flat_curve(const Command& cmd, Clock::time_point now) {
    if (cmd.query || cmd.fields.size() < 3 || !equals_no_case(cmd.fields[1], "flat")) return reject(cmd);
    const std::string& cls = cmd.fields[2];
    double level = 0.0;
    // The field count belongs to the class: classx needs its number and class1 to class3 must come
    // without one, so "IEC413,flat,class2,90" is rejected.
    if (cmd.fields.size() == 4 && equals_no_case(cls, "classx")) {
        auto n = parse_number(cmd.fields[3]);
        if (!n || !std::isfinite(*n) || *n < 1.0 || *n > 100.0) return reject(cmd);
        level = *n;
    } else if (cmd.fields.size() == 3 && equals_no_case(cls, "class1")) {
        level = 95.0;
    } else if (cmd.fields.size() == 3 && equals_no_case(cls, "class2")) {
        level = 90.0;
    } else if (cmd.fields.size() == 3 && equals_no_case(cls, "class3")) {
        level = 80.0;
    } else {
        return reject(cmd);
    }
    playback_.set_flat(level, now);
    return remember("IEC413", cmd);
}

// "harmse,clear", "harmse,start", "harmse,1,V,Hz" (the fundamental) and "harmse,n,percent,angle".
std::optional<std::string> Source::harmonic_table(const Command& cmd, Clock::time_point now) {
    if (cmd.query) return reject(cmd);
    if (cmd.fields.size() == 2) {
        if (equals_no_case(cmd.fields[1], "clear")) playback_.clear_harmonics(now);
        else if (equals_no_case(cmd.fields[1], "start")) playback_.start_harmonics(now);
        else return reject(cmd);
        return remember("HARMSE", cmd);
    }
    if (cmd.fields.size() != 4) return reject(cmd);
    auto order = whole_number(cmd.fields[1]);
    auto a = parse_number(cmd.fields[2]);
    auto b = parse_number(cmd.fields[3]);
    // The last field may be negative, since it is an angle for orders 2 to 100. For order 1 it is
    // a frequency and is checked again below.
    if (!order || *order < 1 || *order > 100 || !a || !b || !std::isfinite(*a) || !std::isfinite(*b) || *a < 0.0)
        return reject(cmd);
    if (*order == 1) {
        if (*b <= 0.0) return reject(cmd);
        // The fundamental is the steady output, not a table line: "harmse,1,230,50" puts 230 into
        // each channel the source has and 50 into the frequency, where CONFIG items 39 and 38 read
        // them back.
        for (int ch = 0; ch < personality_.phases; ++ch) state_.amplitude[ch] = *a;
        state_.frequency = *b;
        playback_.steady_changed(now);
    } else {
        playback_.set_harmonic_line(*order, {*a, *b});
    }
    return remember("HARMSE,LINE", cmd);
}

// "harmon,V,Hz": the second generator's voltage and frequency (0,0 switches it off).
std::optional<std::string> Source::interharmonic(const Command& cmd, Clock::time_point now) {
    if (cmd.query || cmd.fields.size() != 3) return reject(cmd);
    auto volts = parse_number(cmd.fields[1]);
    auto hz = parse_number(cmd.fields[2]);
    // 0 has to pass for both values because 0,0 is the way to switch the generator off. A step
    // line of sequence, by contrast, refuses 0 Hz.
    if (!volts || !hz || !std::isfinite(*volts) || !std::isfinite(*hz) || *volts < 0.0 || *hz < 0.0) return reject(cmd);
    playback_.set_interharmonic(*volts, *hz, now);
    return remember("HARMON", cmd);
}

}  // namespace sim::tqa
