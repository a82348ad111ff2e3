// The TQA AC sources: their command table, state and identification.
#pragma once

#include <string_view>

#include "sim/device.h"

namespace sim::tqa {

struct Personality {
    std::string_view name;  // also the model field of the identification
    std::string_view serial;
    int phases;             // output channels: 1 or 3
};

const Personality* find_personality(std::string_view name);

class Source final : public Device {
public:
    Source(const Personality& personality, const DeviceEntry& entry);

    std::optional<std::string> handle(const Command& cmd, Clock::time_point now) override;
    void set_firmware(Firmware firmware) override;

    // The handlers of the command table.
    std::optional<std::string> reset(const Command&, Clock::time_point);
    std::optional<std::string> program(const Command&, Clock::time_point);
    std::optional<std::string> output(const Command&, Clock::time_point);
    std::optional<std::string> relays(const Command&, Clock::time_point);
    std::optional<std::string> frequency(const Command&, Clock::time_point);
    std::optional<std::string> amplitude(const Command&, Clock::time_point);
    std::optional<std::string> offset(const Command&, Clock::time_point);
    std::optional<std::string> wiring(const Command&, Clock::time_point);
    std::optional<std::string> config(const Command&, Clock::time_point);
    std::optional<std::string> amplifier(const Command&, Clock::time_point);

private:
    void reset_state();

    const Personality& personality_;
    std::string serial_;
    int single_phase_relays_;
};

}  // namespace sim::tqa
