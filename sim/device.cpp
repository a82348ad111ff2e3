// Handlers every simulated device family shares.
#include "sim/device.h"

namespace sim {

std::optional<std::string> Device::identify(const Command& cmd, Clock::time_point) {
    if (!cmd.query) return reject(cmd);
    return state_.id_reply;
}

// Reading the event status clears it, as the command-error bit is meant to be seen once.
std::optional<std::string> Device::event_status(const Command& cmd, Clock::time_point) {
    if (!cmd.query) return reject(cmd);
    int value = state_.esr;
    state_.esr = 0;
    return std::to_string(value);
}

std::optional<std::string> Device::setting(const Command& cmd, Clock::time_point) {
    if (cmd.query) return reject(cmd);
    return remember(command_word(cmd.fields.front()), cmd);
}

std::optional<std::string> Device::switch_setting(const Command& cmd, std::string_view on_text,
                                                  std::string_view off_text, bool& flag) {
    if (cmd.query || cmd.fields.size() != 2) return reject(cmd);
    if (equals_no_case(cmd.fields[1], on_text)) flag = true;
    else if (equals_no_case(cmd.fields[1], off_text)) flag = false;
    else return reject(cmd);
    return remember(command_word(cmd.fields.front()), cmd);
}

}  // namespace sim
