// The LMQ55 power analyser: its command table, state and identification.
#pragma once

#include <map>
#include <string_view>

#include "sim/device.h"

namespace sim::lmq55 {

struct Personality {
    std::string_view name;         // as a scenario names it
    std::string_view model_field;  // the model as the identification gives it
    std::string_view serial;
    int option_code;               // the number "version?" reports after the comma
};

// The known analysers; nothing when the name is none of them.
const Personality* find_personality(std::string_view name);

class Analyser final : public Device {
public:
    Analyser(const Personality& personality, const DeviceEntry& entry);

    std::optional<std::string> handle(const Command& cmd, Clock::time_point now) override;
    void set_firmware(Firmware firmware) override;

    // The handlers of the command table.
    std::optional<std::string> version(const Command&, Clock::time_point);
    std::optional<std::string> calibration_version(const Command&, Clock::time_point);
    std::optional<std::string> calibration_date(const Command&, Clock::time_point);
    std::optional<std::string> config(const Command&, Clock::time_point);
    std::optional<std::string> keyboard(const Command&, Clock::time_point);
    std::optional<std::string> application(const Command&, Clock::time_point);
    std::optional<std::string> suspend(const Command&, Clock::time_point);
    std::optional<std::string> resolution(const Command&, Clock::time_point);
    std::optional<std::string> trigger(const Command&, Clock::time_point);
    std::optional<std::string> zero(const Command&, Clock::time_point);
    std::optional<std::string> data_available(const Command&, Clock::time_point);
    std::optional<std::string> reset(const Command&, Clock::time_point);

private:
    void reset_state();

    const Personality& personality_;
    std::string firmware_text_;
    std::string serial_;
    std::map<int, std::string> config_;
    std::optional<Clock::time_point> data_ready_at_;
};

}  // namespace sim::lmq55
