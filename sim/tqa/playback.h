// What a TQA source puts on its output over time: the steady programmed sine (or DC level), the
// step sequences it plays ("sequen", "seqdc"), DC ripple, the flat curve, harmonic and
// interharmonic content. The lab samples it; each change it applies goes to the output record.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/device.h"

namespace sim::tqa {

enum class OutputMode { gen, dc, harm, dual, iec61000 };

// One line of a step table. AC steps last whole half-periods at their own frequency; DC steps
// last seconds.
struct SequenceStep {
    double volts = 0.0;
    double frequency = 50.0;
    int half_periods = 0;
    double seconds = 0.0;   // DC steps
    bool shifted = false;   // the event's phase shift applies during this step
    bool linear = false;    // ramps from its own level to the next step's
};

// The phase-angle line: which phase the sequence is timed on, its shift and start angle.
struct SequenceEvent {
    int phase = -1;  // 0..2, or -1 for all phases
    double shift_deg = 0.0;
    double angle_deg = 0.0;
};

struct HarmonicLine {
    double percent = 0.0;
    double angle_deg = 0.0;
};

class Playback {
public:
    // `state` holds the steady settings (frequency, amplitudes, offsets, output, wiring).
    Playback(const DeviceState& state, int phases);

    void reset(Clock::time_point now);

    // Settings.
    void set_mode(OutputMode mode, Clock::time_point now);
    OutputMode mode() const { return mode_; }
    void set_selection(int selection) { selection_ = selection; }  // 0..2 one phase, 3 all
    int selection() const { return selection_; }
    // The steady frequency or amplitude changed: keep the phase continuous.
    void steady_changed(Clock::time_point now);

    // "sequen": AC step table.
    void clear_sequence();
    void set_repeat(bool repeat) { repeat_ = repeat; }
    void set_step(int index, const SequenceStep& step) { steps_[index] = step; }
    void set_event(const SequenceEvent& event) { event_ = event; }
    // "seqdc": DC step table.
    void clear_dc_sequence();
    void set_dc_repeat(bool repeat) { dc_repeat_ = repeat; }
    void set_dc_step(int index, const SequenceStep& step) { dc_steps_[index] = step; }
    // Starts the table. The program sends each start twice: the second is ignored while the
    // table plays, and also once it has ended if it comes within the repeat guard of the first
    // with no stop or new table between (under a time scale a short table can end before the
    // second start arrives).
    void start(bool dc, Clock::time_point now);
    void set_repeat_guard(Clock::duration guard) { repeat_guard_ = guard; }
    void stop(Clock::time_point now);
    bool playing(Clock::time_point now) const;
    // The step of the playing table at `now`, from 1 (0 when none plays), and the whole runs the
    // last table started has completed (a single table that ended has completed one).
    int step_playing(Clock::time_point now) const;
    int runs_completed(Clock::time_point now) const;

    // DC ripple, flat curve, harmonics, interharmonic, second channel.
    // "IEC417,1PHASE|3PHASE|RIPPLE": the DC ripple application (a DC output in IEC61000 mode).
    void set_ripple_form(bool three_phase) {
        ripple_three_phase_ = three_phase;
        ripple_form_set_ = true;
        flat_percent_.reset();
    }
    void set_ripple(double percent, Clock::time_point now);
    void set_flat(double percent, Clock::time_point now);
    void clear_harmonic_table() { harmonic_table_.clear(); }
    void set_harmonic_line(int order, const HarmonicLine& line) { harmonic_table_[order] = line; }
    void start_harmonics(Clock::time_point now);
    void clear_harmonics(Clock::time_point now);
    void set_interharmonic(double volts, double frequency, Clock::time_point now);
    void set_second_channel(int phase, double volts, Clock::time_point now);
    void output_switched(Clock::time_point now);

    // The lab's view: the fundamental's RMS and frequency on a phase now, and the open-circuit
    // voltage sampled from `t` every `dt` seconds. False when the output is off.
    double volts_now(int phase, Clock::time_point t) const;
    double frequency_now(Clock::time_point t) const;
    // The fundamental's angle on a phase at t, degrees (unwrapped).
    double angle_now(int phase, Clock::time_point t) const;
    bool dc_now() const { return mode_ == OutputMode::dc || (mode_ == OutputMode::iec61000 && ripple_form_set_); }
    void fill(int phase, Clock::time_point t, double dt, std::size_t n, double* out) const;

    // The output record.
    void take_applied(Clock::time_point now, std::vector<Device::Applied>& out);
    Clock::time_point next_applied() const;

private:
    struct Play {
        bool dc = false;
        bool repeat = false;
        Clock::time_point start;
        std::vector<SequenceStep> steps;
        std::vector<double> begin_s;      // step start, seconds from start
        std::vector<double> length_s;
        std::vector<double> begin_theta;  // fundamental phase at the step's start, radians
        std::vector<double> to_volts;     // level a linear step ends at
        std::vector<double> to_hz;
        double cycle_s = 0.0;
        double cycle_theta = 0.0;
        double theta0 = 0.0;
        SequenceEvent event;
        int selection = 3;
        // The next step to record.
        std::size_t record_cycle = 0;
        std::size_t record_step = 0;
    };
    // A single table that has ended holds its last step (level, frequency, phase shift) from its
    // end until a command changes the output: new levels or frequency, a mode, STOP, a reset.
    struct Held {
        Clock::time_point from;
        double theta = 0.0;  // fundamental phase at `from`, radians
        double hz = 50.0;
        double volts = 0.0;
        bool dc = false;
        bool shifted = false;
        SequenceEvent event;
        int selection = 3;
    };
    struct Instant {
        double theta;   // fundamental phase, radians
        double volts;   // level on the phases the sequence drives
        double hz;
        bool shifted;
        bool in_sequence;
        bool linear = false;
        double left_s = 1e300;  // seconds this level and frequency hold from here on
        int selection = 3;      // the phases the level drives (0..2 one, 3 all)
        SequenceEvent event{};  // whose shift a shifted level takes
    };

    // The held step in effect at t: the last table's once it has ended, or, while a new table
    // waits for its start angle, the one before it.
    std::optional<Held> held(Clock::time_point t) const;
    static Held held_end_of(const Play& p, Clock::time_point end);
    // A command that sets the output's steady values ends a hold: the steady sine carries on
    // from the held phase.
    void end_hold(Clock::time_point now);
    double steady_theta(Clock::time_point t) const;
    // The index of the step that plays `within` seconds into a cycle of p.
    static std::size_t step_at(const Play& p, double within);
    static int runs_of(const Play& p, Clock::time_point now);
    // The table in play is put away; what it completed is kept for runs_completed.
    void drop_play(Clock::time_point now);
    // Records the steps of the playing table that began by `now`.
    void collect(Clock::time_point now);
    Clock::time_point play_end() const;
    Clock::time_point step_time(std::size_t cycle, std::size_t step) const;
    Instant instant(Clock::time_point t) const;
    bool drives(const Instant& at, int phase) const;
    double phase_offset_deg(int phase) const;
    OutputEvent event_base(const std::string& phase, const std::string& shape) const;
    std::string phase_name(int phase) const;
    bool selected(int phase) const { return phases_ == 1 ? phase == 0 : selection_ >= 3 || phase == selection_; }
    void record_now(Clock::time_point now, OutputEvent event);
    std::vector<OutputComponent> components_of(int phase) const;

    const DeviceState& state_;
    int phases_;
    OutputMode mode_ = OutputMode::gen;
    int selection_ = 3;
    // The steady fundamental's phase: theta = anchor_theta + 2 pi f (t - anchor).
    Clock::time_point anchor_{};
    double anchor_theta_ = 0.0;
    double anchor_hz_ = 50.0;
    std::map<int, SequenceStep> steps_;
    std::map<int, SequenceStep> dc_steps_;
    bool repeat_ = false;
    bool dc_repeat_ = false;
    std::optional<SequenceEvent> event_;
    std::optional<Play> play_;
    // The hold of the table a new start put away, until the new table begins.
    std::optional<Held> hold_;
    int runs_before_ = 0;  // the runs of the table put away last
    Clock::duration repeat_guard_{0};
    // The start that began the last table, until its twin comes.
    std::optional<Clock::time_point> unpaired_start_;
    bool ripple_three_phase_ = false;
    bool ripple_form_set_ = false;
    double ripple_percent_ = 0.0;
    std::optional<double> flat_percent_;
    double flat_gain_ = 1.0;
    std::map<int, HarmonicLine> harmonic_table_;
    std::map<int, HarmonicLine> harmonics_;  // applied
    std::array<std::optional<double>, 3> second_channel_{};  // b channel RMS, when set
    double inter_volts_ = 0.0;
    double inter_hz_ = 0.0;
    Clock::time_point inter_anchor_{};
    std::vector<Device::Applied> pending_;
};

}  // namespace sim::tqa
