// The Pacific AC source behind its UPC controller: SCPI-style commands, state and identification.
#include "sim/pacific/source.h"

#include <cctype>

namespace sim::pacific {

namespace {

constexpr std::string_view personality_name = "PACIFIC";
constexpr std::string_view default_serial = "UPC12-07731";
constexpr std::string_view model_field = "UPC-12";
constexpr std::string_view controller_firmware = "4.21";
// The output transformer's ratio: 150 V per phase on the direct output times this.
constexpr double transformer_ratio_value = 2.0;
constexpr double default_frequency = 50.0;
constexpr int three_phase_form = 3;

using S = Source;
using Handler = std::optional<std::string> (S::*)(const S::Message&);
struct Entry {
    std::string_view header;
    Handler handler;
};

constexpr Entry commands[] = {
    {"*IDN", &S::identify},
    {"*RST", &S::reset},
    {"OUTP", &S::output},
    {"XFMRRATIO", &S::transformer_ratio},
    {"PROG:NAME", &S::program_name},
    {"PROG:DEF", &S::program_define},
    {"PROG:EXEC", &S::program_execute},
    {"FORM", &S::form},
    {"FREQ", &S::frequency},
    {"VOLT", &S::voltage},
    {"VOLT1", &S::voltage},
    {"VOLT2", &S::voltage},
    {"VOLT3", &S::voltage},
    // Settings with nothing to read back: remembered as sent.
    {"SENSE:PATH", &S::setting},
    {"SYST:BEEP", &S::setting},
    {"*LLO", &S::setting},
    {"*GTL", &S::setting},
    {"COUPL", &S::setting},
    {"WAVEFORM", &S::setting},
};

// ":PROG:DEF,FORM,3" -> header "PROG:DEF", args {"FORM", "3"}; ":OUTP OFF" -> "OUTP", {"OFF"}.
S::Message split_message(const Command& cmd) {
    S::Message msg;
    std::string_view text = cmd.text;
    msg.query = cmd.query;
    if (msg.query) text.remove_suffix(1);
    if (!text.empty() && text.front() == ':') text.remove_prefix(1);
    std::size_t end = text.find_first_of(", ");
    for (char c : text.substr(0, end)) msg.header += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (end == std::string_view::npos) return msg;
    std::string arg;
    for (char c : text.substr(end + 1)) {
        if (c == ',' || c == ' ') {
            if (!arg.empty()) msg.args.push_back(arg);
            arg.clear();
        } else {
            arg += c;
        }
    }
    if (!arg.empty()) msg.args.push_back(arg);
    return msg;
}

}  // namespace

bool is_personality(std::string_view name) {
    return equals_no_case(name, personality_name);
}

Source::Source(const DeviceEntry& entry) : serial_(entry.serial.empty() ? std::string(default_serial) : entry.serial) {
    state_.personality = std::string(personality_name);
    set_firmware(entry.firmware);
    reset_state();
}

// The controller's firmware is not checked by the program; every variant answers alike.
void Source::set_firmware(Firmware) {
    state_.id_reply = "PACIFIC POWER," + std::string(model_field) + "," + std::string(controller_firmware) + "," +
                      serial_;
}

void Source::reset_state() {
    program_ = Program{};
    state_.frequency = default_frequency;
    for (double& a : state_.amplitude) a = 0.0;
    apply_form(1);
    state_.output_on = false;
}

void Source::apply_form(int form) {
    state_.wiring = form == three_phase_form ? "3phase" : "1phase";
}

std::optional<std::string> Source::handle(const Command& cmd, Clock::time_point) {
    Message msg = split_message(cmd);
    text_ = cmd.text;
    for (const auto& entry : commands)
        if (entry.header == msg.header) return (this->*entry.handler)(msg);
    return refuse(msg);
}

std::optional<std::string> Source::refuse(const Message&) {
    state_.esr |= esr_command_error;
    return std::nullopt;
}

std::optional<std::string> Source::identify(const Message& msg) {
    if (!msg.query) return refuse(msg);
    return state_.id_reply;
}

std::optional<std::string> Source::reset(const Message& msg) {
    if (msg.query) return refuse(msg);
    reset_state();
    state_.last["*RST"] = text_;
    return std::nullopt;
}

// ":OUTP?" answers 0 or 1; ":OUTP,ON", ":OUTP OFF" switch.
std::optional<std::string> Source::output(const Message& msg) {
    if (msg.query) return std::string(state_.output_on ? "1" : "0");
    if (msg.args.size() != 1) return refuse(msg);
    if (equals_no_case(msg.args[0], "ON")) state_.output_on = true;
    else if (equals_no_case(msg.args[0], "OFF")) state_.output_on = false;
    else return refuse(msg);
    state_.last["OUTP"] = text_;
    return std::nullopt;
}

std::optional<std::string> Source::transformer_ratio(const Message& msg) {
    if (!msg.query) return refuse(msg);
    return format_fixed2(transformer_ratio_value);
}

std::optional<std::string> Source::program_name(const Message& msg) {
    if (msg.query || msg.args.size() != 1) return refuse(msg);
    auto number = parse_number(msg.args[0]);
    if (!number) return refuse(msg);
    program_number_ = static_cast<int>(*number);
    state_.last["PROG:NAME"] = text_;
    return std::nullopt;
}

// Keyword and value pairs; keys the bench does not model are kept in the record only.
std::optional<std::string> Source::program_define(const Message& msg) {
    if (msg.query || msg.args.size() % 2 != 0) return refuse(msg);
    for (std::size_t i = 0; i < msg.args.size(); i += 2) {
        std::string key;
        for (char c : msg.args[i]) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string& value = msg.args[i + 1];
        auto number = parse_number(value);
        if (key == "FORM" && number) program_.form = static_cast<int>(*number);
        else if (key == "FREQ" && number) program_.frequency = *number;
        else if (key.size() == 5 && key.compare(0, 4, "VOLT") == 0 && key[4] >= '1' && key[4] <= '3' && number)
            program_.volts[key[4] - '1'] = *number;
        state_.last["PROG:DEF," + key] = value;
    }
    return std::nullopt;
}

std::optional<std::string> Source::program_execute(const Message& msg) {
    if (msg.query) return refuse(msg);
    apply_form(program_.form);
    state_.frequency = program_.frequency;
    for (int i = 0; i < 3; ++i) state_.amplitude[i] = program_.volts[i];
    state_.last["PROG:EXEC"] = text_;
    return std::nullopt;
}

std::optional<std::string> Source::form(const Message& msg) {
    if (msg.query) return std::to_string(state_.wiring == "3phase" ? three_phase_form : 1);
    if (msg.args.size() != 1) return refuse(msg);
    auto number = parse_number(msg.args[0]);
    if (!number) return refuse(msg);
    apply_form(static_cast<int>(*number));
    state_.last["FORM"] = text_;
    return std::nullopt;
}

std::optional<std::string> Source::frequency(const Message& msg) {
    if (msg.query) return format_fixed2(state_.frequency);
    if (msg.args.size() != 1) return refuse(msg);
    auto number = parse_number(msg.args[0]);
    if (!number) return refuse(msg);
    state_.frequency = *number;
    state_.last["FREQ"] = text_;
    return std::nullopt;
}

// ":VOLT,v" sets every phase; ":VOLTn?" reads phase n (":VOLT?" phase 1).
std::optional<std::string> Source::voltage(const Message& msg) {
    int phase = msg.header.size() == 5 ? msg.header[4] - '1' : 0;
    if (msg.query) return format_fixed2(state_.amplitude[phase]);
    if (msg.args.size() != 1) return refuse(msg);
    auto number = parse_number(msg.args[0]);
    if (!number) return refuse(msg);
    if (msg.header.size() == 5) state_.amplitude[phase] = *number;
    else
        for (double& a : state_.amplitude) a = *number;
    state_.last[msg.header] = text_;
    return std::nullopt;
}

std::optional<std::string> Source::setting(const Message& msg) {
    if (msg.query) return refuse(msg);
    state_.last[msg.header] = text_;
    return std::nullopt;
}

}  // namespace sim::pacific
