// The LMQ55's measuring commands: harmonics and flicker runs, their downloads, the inrush
// polls. Each handler asks the run (sim/measure/session) for its numbers.
#include <algorithm>
#include <cmath>

#include "sim/lab/rig.h"
#include "sim/lmq55/analyser.h"
#include "sim/lmq55/inputs.h"

namespace sim::lmq55 {

namespace {

// Flicker period field: at or above 32 it counts ten seconds above 32, below it minutes.
constexpr int period_field_tens = 32;

std::optional<int> field_int(const Command& cmd, std::size_t i) {
    if (i >= cmd.fields.size()) return std::nullopt;
    auto v = parse_number(cmd.fields[i]);
    if (!v || *v != std::floor(*v) || std::abs(*v) > 1e6) return std::nullopt;
    return static_cast<int>(*v);
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

// The flickermeter's lamp follows the supply the analyser sees.
measure::Lamp lamp_of(lab::Rig& rig) {
    return rig.supply(0).frequency > 55.0 ? measure::Lamp::v120_60hz : measure::Lamp::v230_50hz;
}

}  // namespace

void Analyser::attach(lab::Rig* rig) {
    rig_ = rig;
    session_ = rig ? std::make_unique<measure::Session>(*rig) : nullptr;
    ordinary_ = rig ? std::make_unique<measure::Session>(*rig) : nullptr;
}

void Analyser::reset_measuring() {
    if (session_) session_->stop();
    if (ordinary_) ordinary_->stop();
    application_ = Application::none;
    class_request_ = {};
    pst_seconds_ = 600.0;
    pst_count_ = 12;
    phases_ = 1;
    volts_full_scale_ = amps_full_scale_ = 0.0;
    release_lock();
    served_periods_.reset();
    results_ready_at_.reset();
    hold_until_ = {};
}

void Analyser::run_until(Clock::time_point now) {
    if (!session_ || !session_->running()) return;
    // The block a NEWLOC waits for is that window's: measuring on past it before the block is
    // asked would answer it from a later window than the status asked beside it.
    session_->advance(lock_until_ ? std::min(now, *lock_until_) : now);
}

bool Analyser::is_block_query(const Command& cmd) const {
    if (!cmd.query || cmd.fields.empty()) return false;
    std::string word = command_word(std::string_view(cmd.fields.front()));
    return word == "FLUCTU" || word == "FLICKE";
}

// A query starts no run: outside one it reads the ordinary measurement, begun when first asked.
measure::Session& Analyser::measuring(Clock::time_point now) {
    if (session_->running()) return *session_;
    if (!ordinary_->running()) ordinary_->start(now, phases_, pst_seconds_, lamp_of(*rig_));
    return *ordinary_;
}

// A reading set asks one block per phase: each is the locked window's, so the phases of a set
// are measured together. A phase asked again, or the last phase asked, ends the set.
const measure::WindowResult& Analyser::block_window(int phase, Clock::time_point now) {
    measure::Session& measured = measuring(now);
    const unsigned phase_bit = 1u << std::clamp(phase, 0, measure::max_phases - 1);
    if (locked_phases_ & phase_bit) release_lock();
    auto target = now;
    if (lock_until_) target = *lock_until_;
    else if (measured.windows() == 0) target = measured.next_window_end(now);  // nothing measured yet
    if (lock_until_) {
        locked_phases_ |= phase_bit;
        if (locked_phases_ == (1u << phases_) - 1) release_lock();
    }
    measured.advance(target);
    hold_until_ = std::max(hold_until_, target);
    if (&measured == session_.get()) served_periods_ = measured.periods_ended();
    return measured.serve(phase);
}

void Analyser::lock_next_window(measure::Session& measured, Clock::time_point now) {
    lock_until_ = measured.next_window_end(now);
    locked_phases_ = 0;
}

void Analyser::release_lock() {
    lock_until_.reset();
    locked_phases_ = 0;
}

// "IEC610,<class>,MEASUR|SPECIF,..." and "IEC610,VOLTAG|CURREN|INPUT,<mode>,<period>,<count>[,Z]"
// set up a test; "IEC61000?" and "IEC61000,VOLTAG?" download its results.
std::optional<std::string> Analyser::iec(const Command& cmd, Clock::time_point) {
    const bool long_word = equals_no_case(cmd.fields.front(), "IEC61000");
    if (cmd.query) {
        if (!long_word || !session_) return reject(cmd);
        if (cmd.fields.size() == 1) return flicker_application() ? pst_download() : results_download(false);
        if (cmd.fields.size() == 2 && equals_no_case(cmd.fields[1], "VOLTAG")) return results_download(true);
        return reject(cmd);
    }
    if (cmd.fields.size() < 2) return reject(cmd);
    if (long_word) return remember("IEC61000," + command_word(std::string_view(cmd.fields[1])), cmd);
    measure::LimitClass limit_class;
    if (measure::limit_class_of(cmd.fields[1], limit_class)) {
        measure::ClassRequest request;
        request.limit_class = limit_class;
        if (cmd.fields.size() > 2 && equals_no_case(cmd.fields[2], "SPECIF")) {
            // SPECIF,W or SPECIF,W,A,PF: each a finite number, none negative.
            if (cmd.fields.size() != 4 && cmd.fields.size() != 6) return reject(cmd);
            std::vector<double> numbers;
            for (std::size_t i = 3; i < cmd.fields.size(); ++i) {
                auto v = parse_number(cmd.fields[i]);
                if (!v || !std::isfinite(*v) || *v < 0.0) return reject(cmd);
                numbers.push_back(*v);
            }
            request.watts = numbers[0];
            if (numbers.size() == 3) {
                request.amps = numbers[1];
                request.power_factor = numbers[2];
            }
        } else if (cmd.fields.size() != 3 || !equals_no_case(cmd.fields[2], "MEASUR")) {
            return reject(cmd);
        }
        class_request_ = request;
        return remember("IEC610", cmd);
    }
    std::string type = command_word(std::string_view(cmd.fields[1]));
    if (type != "VOLTAG" && type != "CURREN" && type != "INPUT") return reject(cmd);
    auto period = field_int(cmd, 3);
    auto count = field_int(cmd, 4);
    if (!period || !count || *period == 0 || *count == 0 || !set_flicker_period(*period, *count)) return reject(cmd);
    return remember("IEC610", cmd);
}

bool Analyser::set_flicker_period(int period_field, int count) {
    if (period_field < 0 || period_field == period_field_tens) return false;
    if (period_field > 0)
        pst_seconds_ = period_field > period_field_tens ? 10.0 * (period_field - period_field_tens) : 60.0 * period_field;
    if (count != 0) pst_count_ = std::abs(count);
    return true;
}

// "FLUCTU,CURRCF?", "FLUCTU,PHASEn,CURRCF?": the 47 values of the window; "FLUCTU,CURRENT?"
// waits for the next window itself.
std::optional<std::string> Analyser::fluctuating(const Command& cmd, Clock::time_point now) {
    if (!cmd.query || !session_) return reject(cmd);
    int phase = 0;
    std::size_t what = 1;
    if (cmd.fields.size() == 3) {
        auto p = phase_of(cmd.fields[1]);
        if (!p) return reject(cmd);
        phase = *p;
        what = 2;
    }
    if (cmd.fields.size() != what + 1) return reject(cmd);
    std::string quantity = command_word(std::string_view(cmd.fields[what]));
    if (quantity == "CURREN") lock_next_window(measuring(now), now);
    else if (quantity != "CURRCF") return reject(cmd);
    const auto& w = block_window(phase, now);
    bool external = state_.last.count("INPUT") && state_.last.at("INPUT").find("EXTSHU") != std::string::npos;
    measure::FullScale scale{volts_full_scale_, external ? 0.0 : amps_full_scale_};
    return format_values(measure::harmonics_block(w, scale), state_.binary_resolution);
}

// The next block waits for the next complete window.
std::optional<std::string> Analyser::new_lock(const Command& cmd, Clock::time_point now) {
    if (cmd.query || !session_) return reject(cmd);
    if (session_->running()) {
        lock_next_window(*session_, now);
        hold_until_ = std::max(hold_until_, *lock_until_);
    }
    return std::nullopt;
}

std::optional<std::string> Analyser::start(const Command& cmd, Clock::time_point now) {
    if (cmd.query || !session_) return reject(cmd);
    ordinary_->stop();
    session_->start(now, phases_, pst_seconds_, lamp_of(*rig_));
    release_lock();
    served_periods_.reset();
    results_ready_at_.reset();
    return remember("START", cmd);
}

std::optional<std::string> Analyser::stop(const Command& cmd, Clock::time_point now) {
    if (cmd.query) return reject(cmd);
    // A stopped run hands back to the ordinary measurement, whose first window brings fresh data.
    if (session_ && session_->running()) data_ready_at_ = now + measure::window_length;
    if (session_) session_->stop();
    if (ordinary_) ordinary_->stop();
    release_lock();
    served_periods_.reset();
    results_ready_at_.reset();
    return remember("STOP", cmd);
}

// "flicker" readies the flicker application; "FLICKER?", "FLICKER,PHASEn?" give the eleven
// readings and "FLICKER[,PHASEn],TBINS?" the 146 time bins.
std::optional<std::string> Analyser::flicker(const Command& cmd, Clock::time_point now) {
    if (!cmd.query) {
        if (cmd.fields.size() != 1) return reject(cmd);
        return remember("FLICKE", cmd);
    }
    if (!session_) return reject(cmd);
    int phase = 0;
    std::size_t next = 1;
    if (cmd.fields.size() > 1) {
        if (auto p = phase_of(cmd.fields[1])) {
            phase = *p;
            next = 2;
        }
    }
    bool bins = false, inrush = false;
    if (cmd.fields.size() == next + 1 && equals_no_case(cmd.fields[next], "TBINS")) bins = true;
    else if (cmd.fields.size() == next + 1 && next == 2 && equals_no_case(cmd.fields[next], "PST")) inrush = true;
    else if (cmd.fields.size() != next) return reject(cmd);
    measure::Session& measured = measuring(now);
    block_window(phase, now);
    // The inrush evaluation's ten values: the flicker readings up to d, then the largest current
    // peak since START and the largest change of the current's RMS between windows.
    auto values = bins     ? measured.time_bins(phase)
                  : inrush ? measured.inrush_readings(phase)
                           : measured.flicker_readings(phase);
    return format_values(values, state_.binary_resolution);
}

std::optional<std::string> Analyser::range(const Command& cmd, Clock::time_point) {
    if (cmd.query || cmd.fields.size() != 4) return reject(cmd);
    bool voltage = equals_no_case(cmd.fields[1], "CH1");
    if (!voltage && !equals_no_case(cmd.fields[1], "CH2")) return reject(cmd);
    double full_scale = 0.0;  // automatic ranging never over-ranges
    if (equals_no_case(cmd.fields[2], "MANUAL")) {
        auto n = field_int(cmd, 3);
        if (!n || *n < 1 || *n > 9) return reject(cmd);
        full_scale = voltage ? voltage_ranges[*n - 1] : current_ranges[current_range_first(option_word_) + *n - 1];
    } else if (!equals_no_case(cmd.fields[2], "UPAUTO") && !equals_no_case(cmd.fields[2], "AUTO")) {
        return reject(cmd);
    }
    (voltage ? volts_full_scale_ : amps_full_scale_) = full_scale;
    return remember("RANGE," + command_word(std::string_view(cmd.fields[1])), cmd);
}

std::optional<std::string> Analyser::wiring(const Command& cmd, Clock::time_point) {
    if (cmd.query || cmd.fields.size() != 2) return reject(cmd);
    std::string w = command_word(std::string_view(cmd.fields[1]));
    if (w == "SINGLE") phases_ = 1;
    else if (w == "2PHASE") phases_ = 2;
    else if (w.rfind("3PH", 0) == 0) phases_ = 3;
    else return reject(cmd);
    return remember("WIRING", cmd);
}

std::optional<std::string> Analyser::wait(const Command& cmd, Clock::time_point) {
    if (cmd.query) return reject(cmd);
    return std::nullopt;
}

// Per phase 40 lines "status,max,avg,limit" (orders 1 to 40) and a line with the THD.
std::string Analyser::results_download(bool voltage) const {
    std::vector<std::string> lines;
    for (int p = 0; p < phases_; ++p) {
        auto r = voltage ? session_->voltage_results(p) : session_->current_results(p, class_request_);
        for (int n = 1; n <= measure::max_order; ++n) {
            const auto& o = r.orders[n];
            lines.push_back(format_values({static_cast<double>(o.status), o.maximum, o.average, o.limit}, false));
        }
        lines.push_back(format_values({r.thd}, false));
    }
    return join_lines(lines);
}

// Per phase one line: the Pst of each completed period; a run ended early adds its running
// Pst, so the line is short.
std::string Analyser::pst_download() const {
    std::vector<std::string> lines;
    for (int p = 0; p < phases_; ++p) {
        auto values = session_->pst_values(p);
        if (static_cast<int>(values.size()) > pst_count_) values.resize(static_cast<std::size_t>(pst_count_));
        if (static_cast<int>(values.size()) < pst_count_) {
            if (const auto* f = session_->flickermeter(p)) values.push_back(f->pst_running());
        }
        lines.push_back(format_values(values, false));
    }
    return join_lines(lines);
}

}  // namespace sim::lmq55
