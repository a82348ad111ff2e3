// The LMQ55 power analyser: its command table, state and identification.
#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "sim/device.h"
#include "sim/measure/session.h"

namespace sim::lab {
class Rig;
}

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
    bool is_block_query(const Command& cmd) const override;
    // A running measurement goes on whether or not anyone asks for its values.
    void run_until(Clock::time_point now) override;

    // The lab the analyser's inputs are wired to; without one it measures nothing.
    void attach(lab::Rig* rig);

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
    // Measuring (sim/lmq55/measuring.cpp).
    std::optional<std::string> iec(const Command&, Clock::time_point);
    std::optional<std::string> fluctuating(const Command&, Clock::time_point);
    std::optional<std::string> new_lock(const Command&, Clock::time_point);
    std::optional<std::string> start(const Command&, Clock::time_point);
    std::optional<std::string> stop(const Command&, Clock::time_point);
    std::optional<std::string> flicker(const Command&, Clock::time_point);
    std::optional<std::string> range(const Command&, Clock::time_point);
    std::optional<std::string> wiring(const Command&, Clock::time_point);
    std::optional<std::string> wait(const Command&, Clock::time_point);
    // Immunity readings (sim/lmq55/immunity.cpp).
    std::optional<std::string> operation_complete(const Command&, Clock::time_point);
    std::optional<std::string> multilog_reading(const Command&, Clock::time_point);
    // The scope (sim/lmq55/scope.cpp).
    std::optional<std::string> multilog(const Command&, Clock::time_point);
    std::optional<std::string> full_scales(const Command&, Clock::time_point);
    std::optional<std::string> scope_trace(const Command&, Clock::time_point);

private:
    enum class Application { none, harmonics, flicker };

    void reset_state();
    void reset_measuring();
    bool flicker_application() const { return application_ == Application::flicker; }
    bool scope_mode() const;
    // What a block query reads: the run the program started, else the ordinary measurement.
    measure::Session& measuring(Clock::time_point now);
    // The block a query answers: waits for the window NEWLOCK asked for, else the newest.
    const measure::WindowResult& block_window(int phase, Clock::time_point now);
    // NEWLOCK: the next set of blocks, one per phase, waits for the next complete window.
    void lock_next_window(measure::Session& measured, Clock::time_point now);
    void release_lock();
    std::string results_download(bool voltage) const;
    std::string pst_download() const;
    // A period field as the program sends it (0 keeps the period) and a count (0 keeps it);
    // false when either is no period or count.
    bool set_flicker_period(int period_field, int count);
    int data_available_bits(Clock::time_point now);
    bool set_multilog_item(const Command& cmd, Clock::time_point now);

    const Personality& personality_;
    int option_word_;  // what "version?" reports; it also chooses the current ranges
    std::string firmware_text_;
    std::string serial_;
    std::map<int, std::string> config_;
    std::optional<Clock::time_point> data_ready_at_;
    // Measuring state.
    lab::Rig* rig_ = nullptr;
    std::unique_ptr<measure::Session> session_;  // the run: started by START only
    // What the analyser measures between runs, for block queries asked then. It is never a run:
    // it has no status bits, and nothing waits for its end.
    std::unique_ptr<measure::Session> ordinary_;
    Application application_ = Application::none;
    measure::ClassRequest class_request_;
    double pst_seconds_ = 600.0;
    int pst_count_ = 12;
    int phases_ = 1;
    double volts_full_scale_ = 0.0;  // peak; 0 = not checked
    double amps_full_scale_ = 0.0;
    bool external_current_input_ = false;
    std::optional<Clock::time_point> lock_until_;        // NEWLOCK: the window the next blocks wait for
    unsigned locked_phases_ = 0;                         // the phases whose block has answered it
    // The Pst periods the last block's reply showed: a status query right after it tells the end
    // of those periods only, so the reply that carries a period's Pst is the one marked last.
    std::optional<std::size_t> served_periods_;
    std::optional<Clock::time_point> results_ready_at_;  // flicker results after "suspend,off"
    // The Im multilog: per item (phase, code); the time stamp counts from "multil,0".
    std::vector<std::pair<int, int>> multilog_items_;
    std::optional<Clock::time_point> multilog_origin_;
};

}  // namespace sim::lmq55
