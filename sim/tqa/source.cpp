// The TQA AC sources: their command table, state and identification.
#include "sim/tqa/source.h"

#include <cctype>
#include <charconv>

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

// Firmware 1_32 is the oldest the program accepts without a warning.
std::string firmware_text(Firmware firmware) {
    switch (firmware) {
    case Firmware::old: return "1_31";
    case Firmware::dotted: return "1.32";
    case Firmware::current: break;
    }
    return "1_40";
}

using S = Source;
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
    {"IEC417", &S::setting},
    {"MODE", &S::setting},
};

// "ch2a" -> 1; the 'b' channels carry harmonic content and are only remembered.
std::optional<int> channel_index(std::string_view name, char bank) {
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

Source::Source(const Personality& personality, const DeviceEntry& entry)
    : personality_(personality),
      serial_(entry.serial.empty() ? std::string(personality.serial) : entry.serial),
      single_phase_relays_(entry.single_phase_relays == 2 ? 2 : 1) {
    state_.personality = std::string(personality.name);
    set_firmware(entry.firmware);
    reset_state();
}

void Source::set_firmware(Firmware firmware) {
    state_.id_reply = std::string(manufacturer) + "," + std::string(personality_.name) + "," + serial_ + "," +
                      firmware_text(firmware);
}

void Source::reset_state() {
    state_.frequency = default_frequency;
    for (int i = 0; i < 3; ++i) {
        state_.amplitude[i] = default_amplitude;
        state_.offset[i] = default_offsets[i];
    }
    state_.wiring = personality_.phases == 3 ? "3phase" : "1phase";
    state_.output_on = false;
}

std::optional<std::string> Source::handle(const Command& cmd, Clock::time_point now) {
    return dispatch(*this, commands, cmd, now);
}

std::optional<std::string> Source::reset(const Command& cmd, Clock::time_point) {
    if (cmd.query) return reject(cmd);
    reset_state();
    return remember("*RST", cmd);
}

// "program,recall,N" brings back a stored set-up; all of them hold the power-on one.
std::optional<std::string> Source::program(const Command& cmd, Clock::time_point) {
    if (cmd.query || cmd.fields.size() != 3 || !equals_no_case(cmd.fields[1], "recall")) return reject(cmd);
    reset_state();
    return remember("PROGRA", cmd);
}

std::optional<std::string> Source::output(const Command& cmd, Clock::time_point) {
    return switch_setting(cmd, "on", "off", state_.output_on);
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

std::optional<std::string> Source::frequency(const Command& cmd, Clock::time_point) {
    if (cmd.query || cmd.fields.size() != 2) return reject(cmd);
    auto value = parse_number(cmd.fields[1]);
    if (!value) return reject(cmd);
    state_.frequency = *value;
    return remember("FREQUE", cmd);
}

std::optional<std::string> Source::amplitude(const Command& cmd, Clock::time_point) {
    if (cmd.query || cmd.fields.size() != 3) return reject(cmd);
    auto value = parse_number(cmd.fields[2]);
    if (!value) return reject(cmd);
    if (auto ch = channel_index(cmd.fields[1], 'a')) {
        if (*ch >= personality_.phases) return reject(cmd);
        state_.amplitude[*ch] = *value;
    } else if (!channel_index(cmd.fields[1], 'b')) {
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

// Read-backs of the programmed output; other items read as 0.
std::optional<std::string> Source::config(const Command& cmd, Clock::time_point) {
    if (!cmd.query || cmd.fields.size() != 2) return reject(cmd);
    int item = -1;
    const std::string& text = cmd.fields[1];
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), item);
    if (ec != std::errc{} || end != text.data() + text.size() || item < 0 || item >= config_item_count)
        return reject(cmd);
    if (item == config_frequency) return format_fixed2(state_.frequency);
    if (item >= config_amplitude_first && item < config_amplitude_first + 3)
        return format_fixed2(state_.amplitude[item - config_amplitude_first]);
    if (item >= config_dc_level_first && item < config_dc_level_first + 3)
        return format_fixed2(state_.amplitude[item - config_dc_level_first]);
    return std::string("0");
}

}  // namespace sim::tqa
