// The TQA AC sources: their command table, state and identification.
#pragma once

#include <string_view>

#include "sim/device.h"
#include "sim/tqa/playback.h"

namespace sim::tqa {

// The name and serial are views that do not own their text, so that text has to outlive the
// record.
struct Personality {
    std::string_view name;  // also the model field of the identification
    std::string_view serial;
    int phases;             // output channels: 1 or 3
};

const Personality* find_personality(std::string_view name);

// handle passes a parsed command through the command table to one of the handlers, which keep the
// levels in the inherited state_ and hand what is to be played to playback_. The handlers are
// public because the table stands outside the class and takes their addresses. They get the time
// as now instead of reading the clock.
class Source final : public Device {
public:
    Source(const Personality& personality, const DeviceEntry& entry);

    std::optional<std::string> handle(const Command& cmd, Clock::time_point now) override;
    void set_firmware(Firmware firmware) override;
    void take_applied(Clock::time_point now, std::vector<Applied>& out) override { playback_.take_applied(now, out); }
    Clock::time_point next_applied() const override { return playback_.next_applied(); }
    bool playing(Clock::time_point now) const override { return playback_.playing(now); }
    void set_time_scale(double factor) override;
    // Goes further than *RST: playback_ is told when a live output goes off, and esr is cleared.
    void power_off(Clock::time_point now) override;

    // What the output plays; the lab samples it.
    const Playback& playback() const { return playback_; }
    int phases() const { return personality_.phases; }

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
    std::optional<std::string> mode(const Command&, Clock::time_point);
    std::optional<std::string> sequence(const Command&, Clock::time_point);
    std::optional<std::string> dc_sequence(const Command&, Clock::time_point);
    std::optional<std::string> stop(const Command&, Clock::time_point);
    std::optional<std::string> ripple(const Command&, Clock::time_point);
    std::optional<std::string> flat_curve(const Command&, Clock::time_point);
    std::optional<std::string> harmonic_table(const Command&, Clock::time_point);
    std::optional<std::string> interharmonic(const Command&, Clock::time_point);

private:
    void reset_state(Clock::time_point now);
    // "SEQUENCE?" and "SEQDC?", in the source's own wording.
    std::string sequence_state(Clock::time_point now) const;

    // Kept as a reference and read by later calls, so the personality has to outlive the source.
    const Personality& personality_;
    std::string serial_;
    // 1 or 2; the constructor turns other numbers into 1. relays uses it for a three-phase source
    // in single-phase wiring.
    int single_phase_relays_;
    // Picks among the three wordings of sequence_state; set once from the device entry.
    SequenceReply sequence_reply_;
    Playback playback_;
};

}  // namespace sim::tqa
