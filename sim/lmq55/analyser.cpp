// The LMQ55 power analyser: its command table, state and identification.
#include "sim/lmq55/analyser.h"

#include <charconv>

#include "sim/lab/rig.h"

namespace sim::lmq55 {

namespace {

constexpr std::string_view manufacturer = "ORVANTA";
constexpr std::string_view calibration_date_code = "05_Mar_2021";

// Firmware 2_165 is the oldest the program accepts without a warning.
std::string firmware_text(Firmware firmware) {
    switch (firmware) {
    case Firmware::old: return "2_164";
    case Firmware::dotted: return "2.165";
    case Firmware::current: break;
    }
    return "2_170";
}

// Each configuration item holds text; items nobody wrote read as their power-on value.
constexpr int config_item_count = 256;
struct ConfigDefault {
    int item;
    std::string_view text;
};
constexpr ConfigDefault config_defaults[] = {
    {106, "2.000000E-03"},  // scope time base in seconds
};
constexpr std::string_view config_unset = "0";
constexpr int config_pst_period = 126;
constexpr int config_pst_count = 127;
constexpr std::chrono::milliseconds measurement_time{50};
constexpr std::chrono::milliseconds zeroing_time{100};
constexpr int dav_data_ready = 1;
constexpr int dav_flicker_results = 0x20;  // after "suspend,off": the run's results are ready
constexpr int dav_period_end = 0x40;       // a Pst period ended (once per period)
// An application change starts a fresh measurement: data after one window.
constexpr std::chrono::milliseconds application_settle{200};

using A = Analyser;
constexpr CommandEntry<A> commands[] = {
    {"*IDN", &A::identify},
    {"VERSIO", &A::version},
    {"CALVER", &A::calibration_version},
    {"CALSTR", &A::calibration_date},
    {"CONFIG", &A::config},
    {"KEYBOA", &A::keyboard},
    {"APPLIC", &A::application},
    {"SUSPEN", &A::suspend},
    {"RESOLU", &A::resolution},
    {"*TRG", &A::trigger},
    {"ZERO", &A::zero},
    {"DAV", &A::data_available},
    {"*ESR", &A::event_status},
    {"*OPC", &A::operation_complete},
    {"*RST", &A::reset},
    {"TRIGGE", &A::trigger},
    {"IEC610", &A::iec},  // also "IEC61000,..."
    {"FLUCTU", &A::fluctuating},
    {"NEWLOC", &A::new_lock},
    {"START", &A::start},
    {"STOP", &A::stop},
    {"FLICKE", &A::flicker},
    {"RANGE", &A::range},
    {"WIRING", &A::wiring},
    {"*WAI", &A::wait},
    {"MULTIL", &A::multilog},
    {"FSD", &A::full_scales},
    {"SCOPE#", &A::scope_trace},
    // Settings the program sends and reads nothing back from: remembered as sent.
    {"FQLOCK", &A::setting},
    {"INPUT", &A::setting},
    {"SHUNT", &A::setting},
    {"SCALE", &A::setting},
    {"NOISEF", &A::setting},
    {"FAST", &A::setting},
    {"HOLD", &A::setting},
    {"MODE", &A::setting},
    {"SPEED", &A::setting},
};

std::string join_fields(const Command& cmd, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < cmd.fields.size(); ++i) {
        if (i > from) out += ',';
        out += cmd.fields[i];
    }
    return out;
}

std::optional<int> parse_int(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

Analyser::Analyser(const Personality& personality, const DeviceEntry& entry)
    : personality_(personality),
      option_word_(entry.option >= 0 ? entry.option : personality.option_code),
      serial_(entry.serial.empty() ? std::string(personality.serial) : entry.serial) {
    state_.personality = std::string(personality.name);
    set_firmware(entry.firmware);
    reset_state();
}

void Analyser::set_firmware(Firmware firmware) {
    firmware_text_ = firmware_text(firmware);
    state_.id_reply = std::string(manufacturer) + "," + std::string(personality_.model_field) + "," + serial_ +
                      "," + firmware_text_;
}

void Analyser::reset_state() {
    state_.binary_resolution = false;
    state_.application.clear();
    state_.suspended = false;
    config_.clear();
    for (const auto& d : config_defaults) config_[d.item] = std::string(d.text);
    data_ready_at_.reset();
    reset_measuring();
}

std::optional<std::string> Analyser::handle(const Command& cmd, Clock::time_point now) {
    return dispatch(*this, commands, cmd, now);
}

std::optional<std::string> Analyser::version(const Command& cmd, Clock::time_point) {
    if (!cmd.query) return reject(cmd);
    return firmware_text_ + "," + std::to_string(option_word_);
}

// Calibrated by date only: the calibration text is empty, so the date code is asked next.
std::optional<std::string> Analyser::calibration_version(const Command& cmd, Clock::time_point) {
    if (!cmd.query) return reject(cmd);
    return std::string();
}

std::optional<std::string> Analyser::calibration_date(const Command& cmd, Clock::time_point) {
    if (!cmd.query) return reject(cmd);
    return std::string(calibration_date_code);
}

// "config,N?" reads item N; "config,N,value" writes it.
std::optional<std::string> Analyser::config(const Command& cmd, Clock::time_point) {
    if (cmd.fields.size() < 2) return reject(cmd);
    auto item = parse_int(cmd.fields[1]);
    if (!item || *item < 0 || *item >= config_item_count) return reject(cmd);
    if (cmd.query) {
        if (cmd.fields.size() != 2) return reject(cmd);
        auto it = config_.find(*item);
        return it == config_.end() ? std::string(config_unset) : it->second;
    }
    if (cmd.fields.size() < 3) return reject(cmd);
    config_[*item] = join_fields(cmd, 2);
    state_.last["CONFIG," + std::to_string(*item)] = cmd.text;
    // The inrush window sets the flicker period and count through these two items.
    if (*item == config_pst_period || *item == config_pst_count) {
        auto value = parse_int(cmd.fields[2]);
        if (value) set_flicker_period(*item == config_pst_period ? *value : 0, *item == config_pst_count ? *value : 0);
    }
    return std::nullopt;
}

std::optional<std::string> Analyser::keyboard(const Command& cmd, Clock::time_point) {
    return switch_setting(cmd, "disable", "enable", state_.keyboard_locked);
}

std::optional<std::string> Analyser::application(const Command& cmd, Clock::time_point now) {
    if (cmd.query || cmd.fields.size() < 2) return reject(cmd);
    state_.application = join_fields(cmd, 1);
    std::string app = cmd.fields.size() > 2 ? command_word(std::string_view(cmd.fields[2])) : std::string();
    Application next = app == "HARMON" ? Application::harmonics : app == "FLICKE" ? Application::flicker
                                                                                   : Application::none;
    // Any selection, the same application's too, ends what ran and starts a fresh measurement.
    application_ = next;
    if (rig_) rig_->use_reference_impedance(next != Application::harmonics);
    if (session_) session_->stop();
    if (ordinary_) ordinary_->stop();
    release_lock();
    served_periods_.reset();
    results_ready_at_.reset();
    data_ready_at_ = now + application_settle;
    return remember("APPLIC", cmd);
}

// "suspend,off" at the end of a flicker run: the results are ready a window later.
std::optional<std::string> Analyser::suspend(const Command& cmd, Clock::time_point now) {
    auto reply = switch_setting(cmd, "on", "off", state_.suspended);
    if (!state_.suspended && flicker_application() && session_ && session_->running())
        results_ready_at_ = now + measure::window_length;
    return reply;
}

std::optional<std::string> Analyser::resolution(const Command& cmd, Clock::time_point) {
    return switch_setting(cmd, "binary", "normal", state_.binary_resolution);
}

std::optional<std::string> Analyser::trigger(const Command& cmd, Clock::time_point now) {
    if (cmd.query) return reject(cmd);
    data_ready_at_ = now + measurement_time;
    return remember("*TRG", cmd);
}

std::optional<std::string> Analyser::zero(const Command& cmd, Clock::time_point now) {
    if (cmd.query) return reject(cmd);
    data_ready_at_ = now + zeroing_time;
    return remember("ZERO", cmd);
}

// Integer replies stay text in either resolution: a packed one would lose its bits.
std::optional<std::string> Analyser::data_available(const Command& cmd, Clock::time_point now) {
    if (!cmd.query) return reject(cmd);
    return std::to_string(data_available_bits(now));
}

int Analyser::data_available_bits(Clock::time_point now) {
    if (flicker_application() && session_ && session_->running()) {
        if (results_ready_at_) return now >= *results_ready_at_ ? dav_flicker_results | dav_data_ready : 0;
        // After NEWLOC the status is that of the window it waits for, as the reply is.
        session_->advance(lock_until_ ? *lock_until_ : now);
        // A status asked after NEWLOC is that of the locked window, not of an earlier block.
        const auto known = lock_until_ ? static_cast<std::size_t>(-1)
                                       : served_periods_.value_or(static_cast<std::size_t>(-1));
        served_periods_.reset();
        return session_->take_period_end(known) ? dav_period_end : 0;
    }
    bool ready = data_ready_at_ && now >= *data_ready_at_;
    return ready ? dav_data_ready : 0;
}

std::optional<std::string> Analyser::reset(const Command& cmd, Clock::time_point) {
    if (cmd.query) return reject(cmd);
    reset_state();
    return remember("*RST", cmd);
}

}  // namespace sim::lmq55
