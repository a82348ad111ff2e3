// What a TQA source puts on its output over time, and the record of what it applied.
#include "sim/tqa/playback.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim::tqa {

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;
constexpr double deg = std::numbers::pi / 180.0;
constexpr double min_hz = 1.0;
constexpr double max_hz = 1000.0;
constexpr double max_volts = 1000.0;
// A repeat table is recorded step by step; a bench left unasked for very long skips ahead.
constexpr std::size_t max_records_at_once = 100000;

// An out-of-range value falls back to 50 rather than to the nearest limit, so 0.5 and 1200 both
// give 50. The result is at least 1 Hz, so callers can divide by it.
double sane_hz(double f) {
    return std::isfinite(f) && f >= min_hz && f <= max_hz ? f : 50.0;
}

// Clamping alone would let NaN through, so a non-finite level becomes 0 V before the limits apply.
double sane_volts(double v) {
    return std::isfinite(v) ? std::clamp(v, -max_volts, max_volts) : 0.0;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

Clock::duration span(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// fmod keeps the sign of its argument, so -450 gives -90 and the added turn makes it 270.
double wrap_degrees(double d) {
    d = std::fmod(d, 360.0);
    if (d < 0.0) d += 360.0;
    if (d >= 359.9995) d = 0.0;  // prints as 0.0, not 360.0
    return d;
}

// The gain that keeps a sine clipped at `level` (fraction of the peak) at the sine's RMS.
double flat_gain(double level) {
    // One full turn is sampled every tenth of a degree. At level 1.0 nothing is clipped and the
    // gain is 1. At 0.5 the clipped wave has an RMS of about 0.442 against 0.707 for the sine, so
    // the gain is about 1.6 and the flat top ends up near 0.8 of the sine's peak.
    constexpr int n = 3600;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        double s = std::clamp(std::sin(two_pi * i / n), -level, level);
        sum += s * s;
    }
    double rms = std::sqrt(sum / n);
    return rms > 0.0 ? std::sqrt(0.5) / rms : 1.0;
}

}  // namespace

// The reference to `state` is kept, not a copy, so the state must outlive this object and later
// changes to its amplitudes show at once. The frequency is cached in anchor_hz_ and follows only
// through steady_changed or reset.
Playback::Playback(const DeviceState& state, int phases) : state_(state), phases_(phases) {
    anchor_hz_ = sane_hz(state.frequency);
    selection_ = phases_ == 3 ? 3 : 0;
}

// The order matters. Steps that have begun are recorded while the table still exists, and the
// phase is read while play_, hold_ and the old anchor still describe it. Events already in
// pending_ survive the reset and are still handed out.
void Playback::reset(Clock::time_point now) {
    unpaired_start_.reset();
    collect(now);
    anchor_theta_ = steady_theta(now);
    play_.reset();
    hold_.reset();
    runs_before_ = 0;
    anchor_ = now;
    anchor_hz_ = sane_hz(state_.frequency);
    mode_ = OutputMode::gen;
    selection_ = phases_ == 3 ? 3 : 0;
    steps_.clear();
    dc_steps_.clear();
    repeat_ = dc_repeat_ = false;
    event_.reset();
    ripple_three_phase_ = ripple_form_set_ = false;
    ripple_percent_ = 0.0;
    flat_percent_.reset();
    harmonic_table_.clear();
    harmonics_.clear();
    second_channel_ = {};
    inter_volts_ = inter_hz_ = 0.0;
}

// ---- the fundamental's phase ----

Clock::time_point Playback::play_end() const {
    // The far-future value stands for "no end", so a repeating table compares as still running at
    // whatever time is asked.
    if (!play_ || play_->repeat) return Clock::time_point::max();
    return play_->start + span(play_->cycle_s);
}

// Needs at least one step. start() ensures this by not installing an empty table. The phase at the
// end is the start phase plus the whole cycle's advance, which keeps the held sine continuous with
// the table.
Playback::Held Playback::held_end_of(const Play& p, Clock::time_point end) {
    // A single table's last step has no step after it: a linear one has ended at its own level.
    const std::size_t k = p.steps.size() - 1;
    Held h;
    h.from = end;
    h.theta = p.theta0 + p.cycle_theta;
    h.hz = p.to_hz[k];
    h.volts = p.to_volts[k];
    h.dc = p.dc;
    h.shifted = p.steps[k].shifted;
    h.event = p.event;
    h.selection = p.selection;
    return h;
}

// An ended table takes precedence over hold_. The older hold counts only until the new table's
// start time, so it needs no clearing at the moment that table begins.
std::optional<Playback::Held> Playback::held(Clock::time_point t) const {
    if (play_ && !play_->repeat && t >= play_end()) return held_end_of(*play_, play_end());
    if (hold_ && (!play_ || t < play_->start)) return hold_;
    return std::nullopt;
}

// While a table plays, this gives the phase of the underlying steady sine, not the table's own.
// instant() adds up the table's phase itself.
double Playback::steady_theta(Clock::time_point t) const {
    // A held AC step turns at its own frequency from where its table left the phase.
    if (auto h = held(t); h && !h->dc) return h->theta + two_pi * h->hz * seconds(t - h->from);
    return anchor_theta_ + two_pi * anchor_hz_ * seconds(t - anchor_);
}

// Steps must be collected before drop_play, since the recording position is lost with the table.
// The phase must be read before the anchor moves and the hold goes, because steady_theta depends
// on both.
void Playback::end_hold(Clock::time_point now) {
    collect(now);
    // A table playing keeps its own timing; the steady sine takes over where it ends.
    anchor_theta_ = steady_theta(now);
    anchor_ = now;
    if (play_ && !playing(now)) drop_play(now);
    hold_.reset();
}

// The phase is settled at the old frequency first. If anchor_hz_ changed before the anchor moved,
// the new frequency would apply to time already past: going from 50 to 51 Hz a quarter second
// after the anchor would make the sine jump by 90 degrees.
void Playback::steady_changed(Clock::time_point now) {
    end_hold(now);
    anchor_hz_ = sane_hz(state_.frequency);
}

// The single source of phase, level and frequency at a moment, used by the sampler, the record and
// the lab's readings. It covers a running table, then a held step, then the steady sine. Outside a
// table in_sequence stays false, and callers must then take the level from the amplitudes, since
// volts is 0.
Playback::Instant Playback::instant(Clock::time_point t) const {
    Instant at{0.0, 0.0, anchor_hz_, false, false};
    if (play_ && t >= play_->start && (play_->repeat || t < play_end())) {
        const Play& p = *play_;
        double el = seconds(t - p.start);
        double cycle = p.repeat ? std::floor(el / p.cycle_s) : 0.0;
        double within = el - cycle * p.cycle_s;
        const std::size_t k = step_at(p, within);
        const SequenceStep& s = p.steps[k];
        double tau = within - p.begin_s[k];
        double len = p.length_s[k];
        // A step without length counts as finished, which avoids dividing by zero.
        double frac = len > 0.0 ? std::clamp(tau / len, 0.0, 1.0) : 1.0;
        at.in_sequence = true;
        at.shifted = s.shifted;
        at.linear = s.linear;
        at.selection = p.selection;
        at.event = p.event;
        at.left_s = len - tau;
        if (!p.repeat && k + 1 == p.steps.size()) at.left_s = p.cycle_s - within;
        at.volts = s.volts + (p.to_volts[k] - s.volts) * frac;
        if (p.dc) {
            at.theta = steady_theta(t);
            return at;
        }
        double f0 = s.frequency;
        double f1 = p.to_hz[k];
        at.hz = f0 + (f1 - f0) * frac;
        // The phase is the integral of the frequency, not the present frequency times the elapsed
        // time. For a ramp from 50 to 60 Hz over 1 s, half a second in gives 25 + 1.25 = 26.25
        // turns, and the full second gives 55, matching the mean frequency that start() uses for
        // begin_theta.
        double turns = s.linear && len > 0.0 ? f0 * tau + (f1 - f0) * tau * tau / (2.0 * len) : f1 * tau;
        at.theta = p.theta0 + cycle * p.cycle_theta + p.begin_theta[k] + two_pi * turns;
        return at;
    }
    at.theta = steady_theta(t);
    // While a table waits for its start angle, the present output is limited to that wait, so
    // fill() asks again when the table begins.
    if (play_ && t < play_->start) at.left_s = seconds(play_->start - t);
    if (auto h = held(t)) {
        at.in_sequence = true;
        at.volts = h->volts;
        if (!h->dc) at.hz = h->hz;
        at.shifted = h->shifted;
        at.selection = h->selection;
        at.event = h->event;
    }
    return at;
}

// ---- tables ----

void Playback::clear_sequence() {
    // Forgetting the last start lets the next one count as new even inside the repeat guard. A
    // table already playing goes on unchanged, because it runs on its own copy of the steps.
    unpaired_start_.reset();
    steps_.clear();
    repeat_ = false;
    event_.reset();
}

void Playback::clear_dc_sequence() {
    unpaired_start_.reset();
    dc_steps_.clear();
    dc_repeat_ = false;
}

bool Playback::playing(Clock::time_point now) const {
    return play_ && (play_->repeat || now < play_end());
}

// Finds the last step that begins at or before `within`. With lengths 0.1, 0 and 0.2 the starts
// are 0, 0.1 and 0.1, so at 0.1 s the third step is chosen and the empty one is passed over.
std::size_t Playback::step_at(const Play& p, double within) {
    auto it = std::upper_bound(p.begin_s.begin(), p.begin_s.end(), within);
    std::size_t k = it == p.begin_s.begin() ? 0 : static_cast<std::size_t>(it - p.begin_s.begin()) - 1;
    while (k + 1 < p.steps.size() && p.length_s[k] <= 0.0) ++k;
    return k;
}

int Playback::step_playing(Clock::time_point now) const {
    if (!playing(now)) return 0;
    // Before the start angle comes round, the table's first step is the one that waits to play.
    const double el = std::max(0.0, seconds(now - play_->start));
    const double within = el - std::floor(el / play_->cycle_s) * play_->cycle_s;
    return static_cast<int>(step_at(*play_, within)) + 1;
}

// A repeating table's count is capped at 1e9 so that the conversion to int cannot overflow.
int Playback::runs_of(const Play& p, Clock::time_point now) {
    const double el = std::max(0.0, seconds(now - p.start));
    if (!p.repeat) return el >= p.cycle_s ? 1 : 0;
    return static_cast<int>(std::min(std::floor(el / p.cycle_s), 1e9));
}

int Playback::runs_completed(Clock::time_point now) const {
    return play_ ? runs_of(*play_, now) : runs_before_;
}

void Playback::drop_play(Clock::time_point now) {
    if (play_) runs_before_ = runs_of(*play_, now);
    play_.reset();
}

// The selection comes from the table's own copy, taken at start, so calling set_selection during
// play does not move the table to another phase.
bool Playback::drives(const Instant& at, int phase) const {
    if (!at.in_sequence) return false;
    if (phases_ == 1) return phase == 0;
    return at.selection >= 3 || phase == at.selection;
}

double Playback::phase_offset_deg(int phase) const {
    double off = state_.offset[std::clamp(phase, 0, 2)];
    return std::isfinite(off) ? off : 0.0;
}

// Two checks deal with the doubled command: one within the guard after an unpaired start is
// dropped and uses up the pairing, and one that comes while a table plays is ignored. Otherwise
// the stored steps are copied into a new Play, with timing and phase worked out in advance, so
// later edits to the tables wait for the next start.
void Playback::start(bool dc, Clock::time_point now) {
    if (unpaired_start_) {
        const bool twin = now - *unpaired_start_ < repeat_guard_;
        unpaired_start_.reset();
        if (twin) return;
    }
    if (playing(now)) return;
    unpaired_start_ = now;
    collect(now);
    if (play_) {
        // The last table has ended: its held step plays on until the new table begins.
        hold_ = held(now);
        // Read before drop_play, because steady_theta still needs the ended table to find where
        // the phase stands.
        anchor_theta_ = steady_theta(now);
        anchor_ = now;
        drop_play(now);
    }
    runs_before_ = 0;  // a new table has run nothing yet
    const auto& table = dc ? dc_steps_ : steps_;
    Play p;
    p.dc = dc;
    p.repeat = dc ? dc_repeat_ : repeat_;
    p.event = event_.value_or(SequenceEvent{});
    p.selection = phases_ == 1 ? 0 : selection_;
    // The start angle is timed on the event's phase if one is given, else on the single selected
    // phase, else on the first.
    int ref = p.event.phase >= 0 ? p.event.phase : (p.selection < 3 ? p.selection : 0);
    p.start = now;
    if (!dc) {
        // Wait for the reference phase to reach the start angle.
        double angle_now = steady_theta(now) - phase_offset_deg(ref) * deg;
        // With the reference phase at 350 degrees and a start angle of 10, the remainder is -340,
        // and the added turn gives 20 degrees to wait, about 1.11 ms at 50 Hz.
        double delta = std::fmod(p.event.angle_deg * deg - angle_now, two_pi);
        if (delta < 0.0) delta += two_pi;
        p.start = now + span(delta / (two_pi * instant(now).hz));
        // Taken at the start time as rounded to clock ticks, so the table picks up exactly the
        // phase the earlier output has then.
        p.theta0 = steady_theta(p.start);
    }
    // The map yields steps in ascending index, so the order in which they were set does not matter
    // and gaps in the numbering are harmless.
    for (const auto& [index, raw] : table) {
        SequenceStep s = raw;
        s.volts = sane_volts(s.volts);
        if (dc) {
            p.length_s.push_back(std::isfinite(s.seconds) ? std::clamp(s.seconds, 0.0, 1e6) : 0.0);
        } else {
            s.frequency = sane_hz(s.frequency);
            // Ten half-periods at 50 Hz last 0.1 s. A ramp's length also follows its own starting
            // frequency, not the one it ends at.
            p.length_s.push_back(std::max(0, s.half_periods) * 0.5 / s.frequency);
        }
        p.steps.push_back(s);
    }
    // A linear step ramps from its own level and frequency to those of the step after it (a
    // repeat table's last step to its first); a single table's last step has none and holds.
    const std::size_t n = p.steps.size();
    double t = 0.0, theta = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const SequenceStep& s = p.steps[k];
        const std::size_t next = k + 1 < n ? k + 1 : p.repeat ? 0 : k;
        const SequenceStep& to = s.linear ? p.steps[next] : s;
        p.to_volts.push_back(to.volts);
        p.to_hz.push_back(to.frequency);
        p.begin_s.push_back(t);
        p.begin_theta.push_back(theta);
        // A ramp advances by its mean frequency: 0.1 s from 50 to 60 Hz is 5.5 turns.
        if (!dc) theta += two_pi * 0.5 * (s.frequency + to.frequency) * p.length_s[k];
        t += p.length_s[k];
    }
    // A table with no duration is not installed. cycle_s is a divisor elsewhere, and collect()
    // would never leave its loop on a repeating table made only of empty steps. Any earlier held
    // step stays on the output through hold_.
    if (n == 0 || t <= 0.0) return;
    p.cycle_s = t;
    p.cycle_theta = theta;
    play_ = std::move(p);
}

// The steady sine resumes from the phase the table or hold had reached, so that phase is read
// before either is dropped. The event is recorded last, when it describes the steady output.
void Playback::stop(Clock::time_point now) {
    unpaired_start_.reset();
    collect(now);
    // A table playing or a step held both give way to the steady output.
    const bool changes = playing(now) || held(now).has_value();
    if (!play_ && !hold_) return;
    anchor_theta_ = instant(now).theta;
    anchor_ = now;
    drop_play(now);
    hold_.reset();
    if (changes) record_now(now, event_base("ALL", "stop"));
}

// ---- waveform extras ----

void Playback::set_mode(OutputMode mode, Clock::time_point now) {
    // This ends a held step but not a table still playing. The harmonic table also survives the
    // mode change; only the applied copy is cleared.
    end_hold(now);
    mode_ = mode;
    // A new mode starts from the plain output: no ripple, flat curve or injected content.
    ripple_form_set_ = false;
    ripple_percent_ = 0.0;
    flat_percent_.reset();
    harmonics_.clear();
    second_channel_ = {};
    inter_volts_ = inter_hz_ = 0.0;
    // Generator mode ends an immunity stage: the record shows the plain sine the output becomes.
    if (mode == OutputMode::gen) record_now(now, event_base("ALL", "gen"));
}

void Playback::set_ripple(double percent, Clock::time_point now) {
    ripple_form_set_ = true;
    ripple_percent_ = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0;
    OutputEvent e = event_base("ALL", "ripple");
    e.volts = state_.amplitude[0];
    e.ripple_percent = ripple_percent_;
    // event_base gives 0 Hz for a DC output, so the frequency of the ripple is put in here.
    e.frequency = anchor_hz_;
    record_now(now, e);
}

// A percentage outside 0 to 100, or 0 itself, leaves the present curve in place. Clearing the
// ripple form takes IEC61000 mode back from DC to AC, and the gain is worked out once here, not
// for each sample.
void Playback::set_flat(double percent, Clock::time_point now) {
    if (!std::isfinite(percent) || percent <= 0.0 || percent > 100.0) return;
    flat_percent_ = percent;
    flat_gain_ = flat_gain(percent / 100.0);
    ripple_form_set_ = false;
    OutputEvent e = event_base(selection_ >= 3 || phases_ == 1 ? "ALL" : phase_name(selection_), "flat");
    e.flat_percent = percent;
    record_now(now, e);
}

// The second channel's RMS, when set, rescales all lines together and keeps their proportions.
// Lines of 3 and 4 percent combine to 5 percent, or 11.5 V on 230 V. A setting of 23 V doubles
// them to 6 and 8 percent. `phase` indexes second_channel_ directly and must be 0 to 2.
std::vector<OutputComponent> Playback::components_of(int phase) const {
    std::vector<OutputComponent> out;
    double fundamental = state_.amplitude[std::clamp(phase, 0, 2)];
    double total = 0.0;
    for (const auto& [order, line] : harmonics_) total += line.percent * line.percent;
    total = std::sqrt(total);
    double scale = 1.0;
    if (second_channel_[phase] && total > 0.0) scale = *second_channel_[phase] / (total / 100.0 * fundamental);
    for (const auto& [order, line] : harmonics_) {
        OutputComponent c;
        c.order = order;
        c.frequency = order * anchor_hz_;
        c.percent = line.percent * scale;
        c.volts = c.percent / 100.0 * fundamental;
        c.angle_deg = line.angle_deg;
        out.push_back(c);
    }
    return out;
}

// The programmed lines are copied, so editing the table changes nothing on the output until the
// next start. Orders outside 2 to 100 are dropped, and second channel levels must be set again
// afterwards.
void Playback::start_harmonics(Clock::time_point now) {
    harmonics_.clear();
    for (const auto& [order, line] : harmonic_table_)
        if (order >= 2 && order <= 100) harmonics_[order] = line;
    second_channel_ = {};
    OutputEvent e = event_base(selection_ >= 3 || phases_ == 1 ? "ALL" : phase_name(selection_), "harmonics");
    e.components = components_of(selection_ >= 3 ? 0 : selection_);
    record_now(now, e);
}

void Playback::clear_harmonics(Clock::time_point now) {
    bool had = !harmonics_.empty();
    harmonic_table_.clear();
    harmonics_.clear();
    second_channel_ = {};
    if (had) record_now(now, event_base("ALL", "harmonics"));
}

void Playback::set_interharmonic(double volts, double frequency, Clock::time_point now) {
    inter_volts_ = std::isfinite(volts) ? std::clamp(volts, 0.0, max_volts) : 0.0;
    inter_hz_ = std::isfinite(frequency) ? std::clamp(frequency, 0.0, 100000.0) : 0.0;
    // The added sine starts at phase zero here and keeps its own time base, independent of the
    // fundamental.
    inter_anchor_ = now;
    OutputEvent e = event_base(selection_ >= 3 || phases_ == 1 ? "ALL" : phase_name(selection_), "interharmonic");
    if (inter_volts_ > 0.0 && inter_hz_ > 0.0) {
        OutputComponent c;
        c.frequency = inter_hz_;
        c.volts = inter_volts_;
        double fundamental = state_.amplitude[selection_ >= 3 ? 0 : std::clamp(selection_, 0, 2)];
        c.percent = fundamental > 0.0 ? 100.0 * inter_volts_ / fundamental : 0.0;
        e.components.push_back(c);
    }
    record_now(now, e);
}

// The level is stored in every mode but recorded only in harmonic mode, the one where fill() uses
// it. Zero is a real setting that scales the lines to nothing, unlike an unset level, which leaves
// them as programmed.
void Playback::set_second_channel(int phase, double volts, Clock::time_point now) {
    if (phase < 0 || phase > 2 || !std::isfinite(volts)) return;
    second_channel_[phase] = std::max(0.0, volts);
    if (mode_ != OutputMode::harm) return;
    OutputEvent e = event_base(phase_name(phase), "harmonics");
    if (volts > 0.0) e.components = components_of(phase);
    record_now(now, e);
}

// The caller must have updated output_on in the state already, since the event's shape is read
// from it.
void Playback::output_switched(Clock::time_point now) {
    OutputEvent e = event_base("ALL", state_.output_on ? "on" : "off");
    // What the output carries as it switches: a table's step or a held one, else the steady sine.
    const Instant at = instant(now);
    if (drives(at, 0)) e.volts = at.volts;
    if (!dc_now()) e.frequency = at.hz;
    record_now(now, e);
}

// ---- what the lab sees ----

double Playback::frequency_now(Clock::time_point t) const {
    return instant(t).hz;
}

double Playback::angle_now(int phase, Clock::time_point t) const {
    return std::fmod(instant(t).theta / deg - phase_offset_deg(phase), 360.0);
}

double Playback::volts_now(int phase, Clock::time_point t) const {
    if (!state_.output_on) return 0.0;
    Instant at = instant(t);
    double steady = state_.amplitude[std::clamp(phase, 0, 2)];
    return drives(at, phase) ? at.volts : steady;
}

// Harmonics, interharmonic and flat curve each apply only in their own mode and on selected
// phases. The wave is built at RMS scale and multiplied by root two at the end, while a DC level
// is written as it is.
void Playback::fill(int phase, Clock::time_point t, double dt, std::size_t n, double* out) const {
    phase = std::clamp(phase, 0, 2);
    if (!state_.output_on) {
        std::fill(out, out + n, 0.0);
        return;
    }
    const double steady = sane_volts(state_.amplitude[phase]);
    const double offset = phase_offset_deg(phase) * deg;
    const bool dc = dc_now();
    const bool sel = selected(phase);
    std::vector<OutputComponent> harmonics;
    if (mode_ == OutputMode::harm && sel) harmonics = components_of(phase);
    const bool inter = mode_ == OutputMode::dual && sel && inter_volts_ > 0.0 && inter_hz_ > 0.0;
    const bool flat = flat_percent_ && mode_ == OutputMode::iec61000 && sel;
    const double flat_level = flat ? *flat_percent_ / 100.0 : 1.0;
    // The percentage is peak to peak, so 10 percent on 200 V swings 10 V either side. It is based
    // on the steady level even while a table plays.
    const double ripple = dc && ripple_percent_ > 0.0 ? ripple_percent_ / 100.0 * steady / 2.0 : 0.0;
    const bool plain = !play_ && !hold_ && !dc && !flat && harmonics.empty() && !inter;
    const double root2 = std::sqrt(2.0);
    // The common case (a steady sine) advances its phase by a rotation, not a sine per sample.
    if (plain) {
        double theta = steady_theta(t) - offset;
        double step = two_pi * anchor_hz_ * dt;
        double c = std::cos(step), s = std::sin(step);
        double x = std::sin(theta), y = std::cos(theta);
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = root2 * steady * x;
            // Angle addition: x and y are the sine and cosine of the present angle. The new sine
            // waits in nx because the next line still needs the old one. Each call starts afresh
            // from steady_theta, so rounding does not build up between calls.
            double nx = x * c + y * s;
            y = y * c - x * s;
            x = nx;
        }
        return;
    }
    // A step holds its level and frequency: its samples follow from the first one's instant.
    const double inter_t0 = seconds(t - inter_anchor_);
    std::size_t i = 0;
    while (i < n) {
        Instant at = instant(t + span(dt * static_cast<double>(i)));
        std::size_t run = 1;
        if (!at.linear && at.left_s < 1e299) {
            // Rounding down keeps the run inside the step. With 1 ms left and samples 0.3 ms
            // apart, three are taken at once and the next asks instant() again. A ramp is
            // evaluated sample by sample.
            double fit = std::floor(at.left_s / dt);
            run = fit >= 1.0 ? static_cast<std::size_t>(std::min(fit, static_cast<double>(n - i))) : 1;
        } else if (!at.linear) {
            run = n - i;
        }
        const bool driven = drives(at, phase);
        const double level = driven ? at.volts : steady;
        const double step = two_pi * at.hz * dt;
        const bool shifted =
            at.in_sequence && at.shifted && (at.event.phase < 0 || at.event.phase == phase) && at.event.shift_deg != 0.0;
        const double base = at.theta - offset - (shifted ? at.event.shift_deg * deg : 0.0);
        for (std::size_t k = 0; k < run; ++k, ++i) {
            const double angle = base + step * static_cast<double>(k);
            if (dc) {
                // Adding the offset back cancels the one in base, so the phase offset does not
                // move the ripple.
                out[i] = level + (ripple != 0.0 ? ripple * std::sin(angle + offset) : 0.0);
                continue;
            }
            double v = std::sin(angle);
            // Clipping comes before scaling by the level, because flat_level is a fraction of the
            // peak. The gain then restores the RMS.
            if (flat) v = std::clamp(v, -flat_level, flat_level) * flat_gain_;
            v *= level;
            for (const auto& h : harmonics) v += h.volts * std::sin(h.order * angle + h.angle_deg * deg);
            if (inter) v += inter_volts_ * std::sin(two_pi * inter_hz_ * (inter_t0 + dt * static_cast<double>(i)));
            out[i] = root2 * v;
        }
    }
}

// ---- the output record ----

std::string Playback::phase_name(int phase) const {
    return "PH" + std::to_string(std::clamp(phase, 0, 2) + 1);
}

OutputEvent Playback::event_base(const std::string& phase, const std::string& shape) const {
    OutputEvent e;
    e.phase = phase;
    e.shape = shape;
    e.volts = state_.amplitude[0];
    e.frequency = dc_now() ? 0.0 : anchor_hz_;
    return e;
}

// Events may arrive here ahead of table steps that began earlier but are not yet collected, so
// pending_ is not kept in time order. take_applied sorts it.
void Playback::record_now(Clock::time_point now, OutputEvent event) {
    if (event.angle_deg == 0.0 && !dc_now()) {
        int ref = event.phase.size() == 3 ? event.phase[2] - '1' : 0;
        event.angle_deg = wrap_degrees((instant(now).theta / deg) - phase_offset_deg(ref));
    }
    pending_.push_back({now, std::move(event)});
}

// Computed from the table's start each time, so rounding to clock ticks does not add up over many
// cycles. Needs a table in play_.
Clock::time_point Playback::step_time(std::size_t cycle, std::size_t step) const {
    return play_->start + span(static_cast<double>(cycle) * play_->cycle_s + play_->begin_s[step]);
}

// record_cycle and record_step mark the next step to record, so repeated calls do not record a
// step twice. It must run before play_ is replaced or dropped, or steps already played would be
// missing from the record.
void Playback::collect(Clock::time_point now) {
    if (!play_) return;
    Play& p = *play_;
    std::size_t made = 0;
    for (;;) {
        if (!p.repeat && p.record_cycle > 0) return;
        if (p.record_step >= p.steps.size()) {
            p.record_step = 0;
            ++p.record_cycle;
            continue;
        }
        std::size_t k = p.record_step;
        // An empty step never reaches the output, so it leaves no event.
        if (p.length_s[k] <= 0.0) {
            ++p.record_step;
            continue;
        }
        Clock::time_point at = step_time(p.record_cycle, k);
        if (at > now) return;
        if (++made > max_records_at_once) {
            // Far behind: jump to the cycle that plays now.
            p.record_cycle = static_cast<std::size_t>(seconds(now - p.start) / p.cycle_s);
            p.record_step = 0;
            made = 0;
            continue;
        }
        const SequenceStep& s = p.steps[k];
        int ref = p.selection < 3 ? p.selection : (p.event.phase >= 0 ? p.event.phase : 0);
        OutputEvent e;
        e.phase = phases_ == 1 ? "PH1" : p.selection >= 3 ? "ALL" : phase_name(p.selection);
        e.volts = s.volts;
        if (s.linear) e.to_volts = p.to_volts[k];
        e.duration_ms = p.length_s[k] * 1000.0;
        if (p.dc) {
            e.shape = s.linear ? "dc-linear" : "dc";
        } else {
            double theta = p.theta0 + static_cast<double>(p.record_cycle) * p.cycle_theta + p.begin_theta[k];
            e.angle_deg = wrap_degrees(theta / deg - phase_offset_deg(ref));
            e.frequency = s.frequency;
            e.shape = s.linear ? "linear" : "step";
            if (s.shifted && (p.event.phase < 0 || p.event.phase == ref)) e.shift_deg = p.event.shift_deg;
        }
        pending_.push_back({at, std::move(e)});
        ++p.record_step;
    }
}

void Playback::take_applied(Clock::time_point now, std::vector<Device::Applied>& out) {
    collect(now);
    if (pending_.empty()) return;
    // The sort is stable, so events with the same time stay in the order they were added.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Device::Applied& a, const Device::Applied& b) { return a.at < b.at; });
    for (auto& a : pending_) out.push_back(std::move(a));
    pending_.clear();
}

// Looks only at the table's next step and not at events already pending. The position is worked
// out on copies, so asking does not advance the record.
Clock::time_point Playback::next_applied() const {
    if (!play_) return Clock::time_point::max();
    const Play& p = *play_;
    if (!p.repeat && p.record_cycle > 0) return Clock::time_point::max();
    std::size_t k = p.record_step;
    std::size_t cycle = p.record_cycle;
    if (k >= p.steps.size()) {
        k = 0;
        ++cycle;
        if (!p.repeat) return Clock::time_point::max();
    }
    return step_time(cycle, k);
}

}  // namespace sim::tqa
