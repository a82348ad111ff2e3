// What every simulated device is to the bench: commands in, optional reply out.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bench.h"
#include "sim/clock.h"
#include "sim/framing.h"

namespace sim {

// Event status bit a device sets on a command it does not know.
inline constexpr int esr_command_error = 0x20;

class Device {
public:
    virtual ~Device() = default;

    // Runs one command; the reply without its line end, or nothing when the command
    // asks for none.
    virtual std::optional<std::string> handle(const Command& cmd, Clock::time_point now) = 0;
    // Rebuilds the identification for another firmware.
    virtual void set_firmware(Firmware firmware) = 0;
    // Does the work a device does on its own, unasked, up to `now` (the analyser measures).
    virtual void run_until(Clock::time_point) {}
    // Bench seconds per real second, told once before the bench serves.
    virtual void set_time_scale(double /*factor*/) {}

    // Replies wait until this time (the analyser holds them until its next window).
    Clock::time_point hold_replies_until() const { return hold_until_; }
    // A query for a block of measured values: the unit that block faults count.
    virtual bool is_block_query(const Command&) const { return false; }
    // The output events a source applied by `now`, each with its bench time; the bench records them.
    struct Applied {
        Clock::time_point at;
        OutputEvent event;
    };
    virtual void take_applied(Clock::time_point /*now*/, std::vector<Applied>& /*out*/) {}
    // A source playing a sequence now (faults can wait for it).
    virtual bool playing(Clock::time_point /*now*/) const { return false; }
    // When the next output event falls due (max when none is pending).
    virtual Clock::time_point next_applied() const { return Clock::time_point::max(); }
    // The device loses its power: a source's output goes off and it forgets what it was set to,
    // so it comes back as at power-on.
    virtual void power_off(Clock::time_point /*now*/) {}

    const DeviceState& state() const { return state_; }
    DeviceState& state() { return state_; }

    // Handlers every family shares.
    std::optional<std::string> identify(const Command& cmd, Clock::time_point);
    std::optional<std::string> event_status(const Command& cmd, Clock::time_point);
    std::optional<std::string> setting(const Command& cmd, Clock::time_point);

protected:
    // A command this device does not know: flag it as a real device does, answer nothing.
    std::optional<std::string> reject(const Command&) {
        state_.esr |= esr_command_error;
        return std::nullopt;
    }
    // A setting command: remember it under its word, answer nothing.
    std::optional<std::string> remember(const std::string& word, const Command& cmd) {
        state_.last[word] = cmd.text;
        return std::nullopt;
    }
    // "word,on" / "word,off" style switches (on_text and off_text name the two states).
    std::optional<std::string> switch_setting(const Command& cmd, std::string_view on_text,
                                              std::string_view off_text, bool& flag);

    DeviceState state_;
    Clock::time_point hold_until_{};
};

inline void flag_command_error(Device& device) {
    device.state().esr |= esr_command_error;
}

// A family's command table: word -> member handler. Tables are plain arrays so a family
// grows by adding rows.
template <class Family>
struct CommandEntry {
    std::string_view word;
    std::optional<std::string> (Family::*handler)(const Command&, Clock::time_point);
};

// Runs a command through a family's table by its six-letter word.
template <class Family, std::size_t N>
std::optional<std::string> dispatch(Family& device, const CommandEntry<Family> (&table)[N], const Command& cmd,
                                    Clock::time_point now) {
    std::string word = command_word(cmd.fields.front());
    for (const auto& entry : table)
        if (entry.word == word) return (device.*entry.handler)(cmd, now);
    flag_command_error(device);
    return std::nullopt;
}

// Builds the device a personality names; throws std::invalid_argument for an unknown name.
std::unique_ptr<Device> make_device(const DeviceEntry& entry);

}  // namespace sim
