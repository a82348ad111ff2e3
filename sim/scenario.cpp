// What a test or a user asks of the bench: which devices, and how they misbehave.
#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "sim/bench.h"
#include "sim/framing.h"
#include "sim/lab.h"

namespace sim {

namespace {

[[noreturn]] void fail(int line, const std::string& what) {
    throw std::invalid_argument("scenario line " + std::to_string(line) + ": " + what);
}

bool parse_on_off(int line, const std::string& value) {
    if (equals_no_case(value, "on")) return true;
    if (equals_no_case(value, "off")) return false;
    fail(line, "expected on or off, got \"" + value + "\"");
}

long long parse_count(int line, const std::string& value) {
    std::size_t used = 0;
    long long n = 0;
    try {
        n = std::stoll(value, &used);
    } catch (const std::exception&) {
        fail(line, "not a number: \"" + value + "\"");
    }
    if (used != value.size()) fail(line, "not a number: \"" + value + "\"");
    return n;
}

SequenceReply parse_sequence_reply(int line, const std::string& value) {
    if (equals_no_case(value, "flag")) return SequenceReply::flag;
    if (equals_no_case(value, "step")) return SequenceReply::step;
    if (equals_no_case(value, "runs")) return SequenceReply::runs;
    fail(line, "unknown sequence reply \"" + value + "\" (flag, step or runs)");
}

Firmware parse_firmware(int line, const std::string& value) {
    if (equals_no_case(value, "current")) return Firmware::current;
    if (equals_no_case(value, "old")) return Firmware::old;
    if (equals_no_case(value, "dotted")) return Firmware::dotted;
    fail(line, "unknown firmware \"" + value + "\"");
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lets a reply text carry any byte: packed numbers, line ends, blanks.
std::string unescape(int line, const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) fail(line, "a text ends in a lone backslash");
        switch (text[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            int hi = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) fail(line, "\\x needs two hex digits");
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: fail(line, std::string("unknown escape \\") + text[i]);
        }
    }
    return out;
}

std::pair<std::string, std::string> split_option(int line, const std::string& token) {
    auto eq = token.find('=');
    if (eq == std::string::npos || eq == 0) fail(line, "expected key=value, got \"" + token + "\"");
    return {token.substr(0, eq), token.substr(eq + 1)};
}

// '#' starts a comment at the start of a line or after a blank; a command word may hold one.
void erase_comment(std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            line.erase(i);
            return;
        }
}

DeviceEntry parse_device(int line, std::istringstream& words) {
    DeviceEntry entry;
    if (!(words >> entry.personality)) fail(line, "device needs a name");
    if (!is_known_personality(entry.personality)) fail(line, "unknown device \"" + entry.personality + "\"");
    for (std::string token; words >> token;) {
        auto [key, value] = split_option(line, token);
        if (key == "firmware") entry.firmware = parse_firmware(line, value);
        else if (key == "serial") entry.serial = value;
        else if (key == "tcp") entry.tcp = parse_on_off(line, value);
        else if (key == "pty") entry.pty = parse_on_off(line, value);
        else if (key == "relays") entry.single_phase_relays = static_cast<int>(parse_count(line, value));
        else if (key == "sequence") entry.sequence_reply = parse_sequence_reply(line, value);
        else if (key == "option") entry.option = static_cast<int>(parse_count(line, value));
        else fail(line, "unknown device option \"" + key + "\"");
    }
    return entry;
}

void parse_fault(int line, std::istringstream& words, DeviceEntry& device) {
    std::string kind;
    if (!(words >> kind)) fail(line, "fault needs a kind");
    if (equals_no_case(kind, "old-firmware")) {
        device.firmware = Firmware::old;
        return;
    }
    Fault fault;
    if (equals_no_case(kind, "silent")) fault.kind = FaultKind::silent;
    else if (equals_no_case(kind, "late")) fault.kind = FaultKind::late;
    else if (equals_no_case(kind, "garbage")) fault.kind = FaultKind::garbage;
    else if (equals_no_case(kind, "cut")) fault.kind = FaultKind::cut;
    else if (equals_no_case(kind, "drop")) fault.kind = FaultKind::drop;
    else if (equals_no_case(kind, "replace")) fault.kind = FaultKind::replace;
    else if (equals_no_case(kind, "miscount")) fault.kind = FaultKind::miscount;
    else if (equals_no_case(kind, "freeze")) fault.kind = FaultKind::freeze;
    else fail(line, "unknown fault \"" + kind + "\"");
    for (std::string token; words >> token;) {
        auto [key, value] = split_option(line, token);
        if (key == "delay") fault.delay_ms = static_cast<int>(parse_count(line, value));
        else if (key == "at") fault.at_command = static_cast<std::uint64_t>(parse_count(line, value));
        else if (key == "block") fault.at_block = static_cast<std::uint64_t>(parse_count(line, value));
        else if (key == "values") fault.values = static_cast<int>(parse_count(line, value));
        else if (key == "word") fault.word = value;
        else if (key == "times") fault.times = static_cast<int>(parse_count(line, value));
        else if (key == "text") fault.text = unescape(line, value);
        else if (key == "playing" && (value == "on" || value == "off")) fault.while_playing = value == "on";
        else fail(line, "unknown fault option \"" + key + "\"");
    }
    if (fault.kind == FaultKind::late && fault.delay_ms <= 0) fail(line, "a late fault needs delay=MS");
    if (fault.kind == FaultKind::miscount && fault.values < 0) fail(line, "a miscount fault needs values=N");
    device.faults.push_back(fault);
}

double parse_amount(int line, const std::string& key, const std::string& value) {
    std::optional<double> number = parse_number(value);
    if (!number || !std::isfinite(*number)) fail(line, key + " is not a number: \"" + value + "\"");
    if (*number < 0.0) fail(line, key + " cannot be negative: " + value);
    return *number;
}

measure::LimitClass parse_class(int line, const std::string& value) {
    if (value.size() == 1) {
        switch (std::toupper(static_cast<unsigned char>(value[0]))) {
        case 'A': return measure::LimitClass::a;
        case 'B': return measure::LimitClass::b;
        case 'C': return measure::LimitClass::c;
        case 'D': return measure::LimitClass::d;
        default: break;
        }
    }
    fail(line, "unknown class \"" + value + "\" (A, B, C or D)");
}

eut::Description parse_eut(int line, std::istringstream& words) {
    eut::Description eut;
    std::string kind;
    if (!(words >> kind)) fail(line, "eut needs a kind");
    if (!eut::kind_of(kind, eut.kind)) fail(line, "unknown EUT \"" + kind + "\"");
    for (std::string token; words >> token;) {
        auto [key, value] = split_option(line, token);
        if (key == "class") {
            eut.limit_class = parse_class(line, value);
            continue;
        }
        double n = parse_amount(line, key, value);
        if (key == "power") eut.watts = n;
        else if (key == "choke") eut.choke_mh = n;
        else if (key == "capacitance") eut.capacitance_uf = n;
        else if (key == "order") {
            if (n != std::floor(n) || n < 2 || n > measure::max_order)
                fail(line, "order must be a whole number from 2 to 40, got " + value);
            eut.order = static_cast<int>(n);
        } else if (key == "margin") eut.margin_percent = n;
        else if (key == "step") eut.step_watts = n;
        else if (key == "rate") eut.changes_per_minute = n;
        else if (key == "peak") eut.inrush_ratio = n;
        else if (key == "decay") eut.decay_ms = n;
        else if (key == "on") eut.on_seconds = n;
        else if (key == "off") eut.off_seconds = n;
        else fail(line, "unknown eut option \"" + key + "\"");
    }
    if (eut.kind == eut::Kind::switching && eut.changes_per_minute <= 0.0) fail(line, "rate must be above 0");
    if (eut.kind == eut::Kind::inrush && eut.decay_ms <= 0.0) fail(line, "decay must be above 0");
    if (eut.kind == eut::Kind::over_limit &&
        measure::harmonic_limits({eut.limit_class, eut.watts, eut.watts / 230.0, 1.0})[eut.order] <= 0.0)
        fail(line, "class has no limit at order " + std::to_string(eut.order));
    return eut;
}

SupplyChoice parse_supply(int line, std::istringstream& words) {
    SupplyChoice supply;
    std::string kind;
    if (!(words >> kind)) fail(line, "supply needs source or mains");
    if (equals_no_case(kind, "mains")) supply.mains = true;
    else if (!equals_no_case(kind, "source")) fail(line, "unknown supply \"" + kind + "\"");
    for (std::string token; words >> token;) {
        auto [key, value] = split_option(line, token);
        double n = parse_amount(line, key, value);
        if (key == "volts") supply.mains_model.volts = n;
        else if (key == "frequency") {
            if (n != 50.0 && n != 60.0) fail(line, "frequency must be 50 or 60");
            supply.mains_model.frequency = n;
            if (n == 60.0 && supply.mains_model.volts == 230.0) supply.mains_model.volts = 120.0;
        } else if (key.size() > 1 && key[0] == 'h') {
            auto order = parse_number(key.substr(1));
            if (!order || *order != std::floor(*order) || *order < 2 || *order > measure::max_order)
                fail(line, "no harmonic order \"" + key + "\" (h2 to h40)");
            supply.mains_model.harmonic_percent[static_cast<int>(*order)] = n;
        } else fail(line, "unknown supply option \"" + key + "\"");
    }
    return supply;
}

}  // namespace

Scenario Scenario::parse(const std::string& text) {
    Scenario scenario;
    std::istringstream lines(text);
    int line_number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++line_number;
        erase_comment(line);
        std::istringstream words(line);
        std::string statement;
        if (!(words >> statement)) continue;
        if (statement == "device") {
            scenario.devices.push_back(parse_device(line_number, words));
        } else if (statement == "eut") {
            scenario.eut = parse_eut(line_number, words);
        } else if (statement == "supply") {
            scenario.supply = parse_supply(line_number, words);
        } else if (statement == "fault") {
            if (scenario.devices.empty()) fail(line_number, "fault before any device");
            parse_fault(line_number, words, scenario.devices.back());
        } else {
            fail(line_number, "unknown statement \"" + statement + "\"");
        }
    }
    return scenario;
}

Scenario Scenario::default_lab() {
    return with_devices({"LMQ5531", "TQA30"});
}

Scenario Scenario::with_devices(std::initializer_list<std::string> names) {
    Scenario scenario;
    for (const auto& name : names) scenario.devices.emplace_back(name);
    return scenario;
}

}  // namespace sim
