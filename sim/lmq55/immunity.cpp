// The analyser readings the immunity windows take while a source plays: the Im measurement's
// multilog ("mode,power", "multil,n,phase,code", "MULTIL#?") and the inrush evaluation's
// per-phase "FLICKER,PHASEn,PST?" with the inrush current and ripple.
#include <algorithm>
#include <cmath>

#include "sim/lmq55/analyser.h"

namespace sim::lmq55 {

namespace {

// The multilog time stamp counts milliseconds in 19 bits.
constexpr long long multilog_wrap_ms = 524288;
constexpr int multilog_code_time = 0;
constexpr int multilog_code_current = 51;
constexpr std::size_t multilog_max_items = 16;

std::optional<int> whole(std::string_view text) {
    auto v = parse_number(text);
    if (!v || *v != std::floor(*v) || std::abs(*v) > 1e6) return std::nullopt;
    return static_cast<int>(*v);
}

}  // namespace

std::optional<std::string> Analyser::operation_complete(const Command& cmd, Clock::time_point) {
    if (!cmd.query || cmd.fields.size() != 1) return reject(cmd);
    return std::string("1");
}

// "multil,0" clears the list and restarts the time stamp; "multil,n,phase,code" sets item n.
bool Analyser::set_multilog_item(const Command& cmd, Clock::time_point now) {
    if (cmd.fields.size() == 2) {
        auto n = whole(cmd.fields[1]);
        if (!n || *n != 0) return false;
        multilog_items_.clear();
        multilog_origin_ = now;
        return true;
    }
    if (cmd.fields.size() != 4) return false;
    auto n = whole(cmd.fields[1]);
    auto phase = whole(cmd.fields[2]);
    auto code = whole(cmd.fields[3]);
    if (!n || !phase || !code || *n < 1 || static_cast<std::size_t>(*n) > multilog_max_items || *phase < 1 ||
        *phase > 3 || *code < 0)
        return false;
    if (multilog_items_.size() < static_cast<std::size_t>(*n)) multilog_items_.resize(static_cast<std::size_t>(*n));
    multilog_items_[static_cast<std::size_t>(*n) - 1] = {*phase - 1, *code};
    if (!multilog_origin_) multilog_origin_ = now;
    return true;
}

// One value per item: the time stamp in ms (wrapping at 2^19) or the phase's current in A.
std::optional<std::string> Analyser::multilog_reading(const Command& cmd, Clock::time_point now) {
    if (!cmd.query || cmd.fields.size() != 1 || !session_) return reject(cmd);
    std::vector<double> values;
    for (const auto& [phase, code] : multilog_items_) {
        if (code == multilog_code_time) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - multilog_origin_.value_or(now)).count();
            values.push_back(static_cast<double>(ms % multilog_wrap_ms));
        } else if (code == multilog_code_current) {
            values.push_back(block_window(phase, now).arms);
        } else {
            values.push_back(0.0);
        }
    }
    return format_values(values, state_.binary_resolution);
}

}  // namespace sim::lmq55
