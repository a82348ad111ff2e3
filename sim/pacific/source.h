// The Pacific AC source behind its UPC controller: SCPI-style commands, state and identification.
#pragma once

#include <string>
#include <vector>

#include "sim/device.h"

namespace sim::pacific {

bool is_personality(std::string_view name);

class Source final : public Device {
public:
    explicit Source(const DeviceEntry& entry);

    std::optional<std::string> handle(const Command& cmd, Clock::time_point now) override;
    void set_firmware(Firmware firmware) override;

    // The parts of one command: its header ("PROG:DEF") and arguments.
    struct Message {
        std::string header;
        std::vector<std::string> args;
        bool query = false;
    };

    // The handlers of the command table.
    std::optional<std::string> identify(const Message&);
    std::optional<std::string> reset(const Message&);
    std::optional<std::string> output(const Message&);
    std::optional<std::string> transformer_ratio(const Message&);
    std::optional<std::string> program_name(const Message&);
    std::optional<std::string> program_define(const Message&);
    std::optional<std::string> program_execute(const Message&);
    std::optional<std::string> form(const Message&);
    std::optional<std::string> frequency(const Message&);
    std::optional<std::string> voltage(const Message&);
    std::optional<std::string> setting(const Message&);

private:
    struct Program {
        int form = 1;
        double frequency = 50.0;
        double volts[3] = {0.0, 0.0, 0.0};
    };
    void reset_state();
    void apply_form(int form);
    std::optional<std::string> refuse(const Message&);

    std::string serial_;
    std::string text_;  // the command as received, for the state's record
    Program program_;
    int program_number_ = 1;
};

}  // namespace sim::pacific
