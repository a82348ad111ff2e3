// Mean THC, mean PWHC and largest POHC of the shown test. The results panel asks for them on every
// repaint, once per phase, so each thread keeps what it folded in last time and only adds the
// records that came since; the reference current moves as records come, so the orders near the
// 1 % cut keep the steps that their crossing would add or take away.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "testrun/harm_summary.h"

namespace {

constexpr double COUNTED_FRACTION_OF_IREF = 0.01;  // the same cut as the record quantities
constexpr int FIRST_THC_ORDER = 2;
constexpr int FIRST_PWHC_ORDER = 14;
// The cut may drift this far either way before the records are folded in again; the mean current
// settles early in a test, so a refold is rare and the orders kept as steps are few.
constexpr double CUT_BAND = 0.05;
constexpr int STEP_BUCKETS = 256;

// Sum over records of the root of the (weighted) squares of the orders at or above a cut, for
// any cut inside the band it was built for.
class CutSum {
public:
    void reset(double cut, int first_order, bool weighted) {
        const double half = std::fabs(cut) * CUT_BAND;
        low_ = cut - half;
        high_ = cut + half;
        first_order_ = first_order;
        weighted_ = weighted;
        sure_ = 0.0;
        totals_.fill(0.0);
        for (auto& b : steps_) b.clear();
    }

    bool covers(double cut) const { return cut >= low_ && cut <= high_; }

    void add(const HarmonicSample& r) {
        double squares = 0.0;
        struct Near {
            double amps;
            double square;
        };
        std::array<Near, HARM_ORDERS> near{};
        int near_count = 0;
        for (int n = first_order_; n <= HARM_ORDERS; ++n) {
            const double h = r.values[harm_order_value(n)];
            const double square = (weighted_ ? n : 1) * h * h;
            if (h >= high_) squares += square;
            else if (h >= low_) near[static_cast<std::size_t>(near_count++)] = Near{h, square};
        }
        // Taller orders drop out last as the cut rises: each step is what the order adds to the root.
        std::sort(near.begin(), near.begin() + near_count, [](const Near& a, const Near& b) { return a.amps > b.amps; });
        double root = std::sqrt(squares);
        sure_ += root;
        for (int i = 0; i < near_count; ++i) {
            squares += near[static_cast<std::size_t>(i)].square;
            const double next = std::sqrt(squares);
            const Step step{near[static_cast<std::size_t>(i)].amps, next - root};
            root = next;
            const int b = bucket(step.amps);
            steps_[static_cast<std::size_t>(b)].push_back(step);
            totals_[static_cast<std::size_t>(b)] += step.rise;
        }
    }

    // Orders count when at or above the cut, as in the record quantities.
    double total(double cut) const {
        if (high_ <= low_) return sure_;
        const int at = bucket(cut);
        double sum = sure_;
        for (int b = at + 1; b < STEP_BUCKETS; ++b) sum += totals_[static_cast<std::size_t>(b)];
        for (const Step& s : steps_[static_cast<std::size_t>(at)])
            if (s.amps >= cut) sum += s.rise;
        return sum;
    }

private:
    struct Step {
        double amps;
        double rise;
    };

    // Grows with the amplitude (rounding keeps the order), so whole buckets above the cut's own
    // bucket hold only orders above the cut.
    int bucket(double amps) const {
        const double at = (amps - low_) / (high_ - low_) * STEP_BUCKETS;
        if (!(at >= 0.0)) return 0;
        return at >= STEP_BUCKETS ? STEP_BUCKETS - 1 : static_cast<int>(at);
    }

    double low_ = 0.0;
    double high_ = 0.0;
    int first_order_ = FIRST_THC_ORDER;
    bool weighted_ = false;
    double sure_ = 0.0;
    std::array<double, STEP_BUCKETS> totals_{};
    std::array<std::vector<Step>, STEP_BUCKETS> steps_{};
};

// What one phase of one test has folded in.
struct PhaseStats {
    const HarmTestRecord* test = nullptr;
    int stride = 0;
    int folded = 0;  // records of the phase taken in
    HarmonicSample first{};  // copies that tell a test cleared or loaded in its place from the one folded
    HarmonicSample last{};
    CutSum thc;
    CutSum pwhc;
    double max_pohc = 0.0;
};

thread_local std::array<PhaseStats, HARM_PHASES> t_stats;

bool same_record(const HarmonicSample& a, const HarmonicSample& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool still_fits(const PhaseStats& s, const HarmTestRecord& test, int phase, int stride) {
    if (s.test != &test || s.stride != stride || s.folded > test.record_count) return false;
    if (s.folded == 0) return true;
    const std::optional<HarmonicSample> first = harm_record_at(test, stride, 0, phase);
    const std::optional<HarmonicSample> last = harm_record_at(test, stride, s.folded - 1, phase);
    return first && last && same_record(*first, s.first) && same_record(*last, s.last);
}

void refold(CutSum& sum, const HarmTestRecord& test, int phase, int stride, int records, double cut, int first_order,
            bool weighted) {
    sum.reset(cut, first_order, weighted);
    for (int k = 0; k < records; ++k)
        if (const std::optional<HarmonicSample> r = harm_record_at(test, stride, k, phase)) sum.add(*r);
}

double current_cut(int phase) { return COUNTED_FRACTION_OF_IREF * harm_reference_current(*g_current_test, phase); }

// Brings the phase's figures up to the test's record count; null for a phase outside the table.
// The cut sums follow only a cut that is a number (the callers walk the test for any other).
PhaseStats* current_stats(int phase) {
    if (phase < 0 || phase >= HARM_PHASES) return nullptr;
    const HarmTestRecord& test = *g_current_test;
    const int stride = harm_record_phase_count();
    const double cut = current_cut(phase);
    const bool follow_cut = std::isfinite(cut);
    PhaseStats& s = t_stats[static_cast<std::size_t>(phase)];
    if (!still_fits(s, test, phase, stride)) {
        s.test = &test;
        s.stride = stride;
        s.folded = 0;
        s.max_pohc = 0.0;
        s.thc.reset(cut, FIRST_THC_ORDER, false);
        s.pwhc.reset(cut, FIRST_PWHC_ORDER, true);
    }
    if (!follow_cut) {
        // Nothing is folded into the cut sums meanwhile, so the next cut that is a number refolds.
        s.thc.reset(cut, FIRST_THC_ORDER, false);
        s.pwhc.reset(cut, FIRST_PWHC_ORDER, true);
    }
    if (follow_cut && !s.thc.covers(cut)) refold(s.thc, test, phase, stride, s.folded, cut, FIRST_THC_ORDER, false);
    if (follow_cut && !s.pwhc.covers(cut)) refold(s.pwhc, test, phase, stride, s.folded, cut, FIRST_PWHC_ORDER, true);
    for (; s.folded < test.record_count; ++s.folded) {
        const std::optional<HarmonicSample> r = harm_record_at(test, stride, s.folded, phase);
        if (!r) break;
        if (follow_cut) {
            s.thc.add(*r);
            s.pwhc.add(*r);
        }
        s.max_pohc = std::max(s.max_pohc, harm_pohc_of_record(*r));
        if (s.folded == 0) s.first = *r;
        s.last = *r;
    }
    return &s;
}

double mean_over_test(const CutSum& sum, double cut) {
    const int count = g_current_test->record_count;
    return count > 0 ? sum.total(cut) / count : 0.0;
}

}  // namespace

double harm_mean_thc_current(int phase) {
    const double cut = current_cut(phase);
    if (!std::isfinite(cut)) return harm_mean_thc_of(*g_current_test, phase);
    const PhaseStats* s = current_stats(phase);
    return s ? mean_over_test(s->thc, cut) : 0.0;
}

double harm_mean_pwhc_current(int phase) {
    const double cut = current_cut(phase);
    if (!std::isfinite(cut)) return harm_mean_pwhc_of(*g_current_test, phase);
    const PhaseStats* s = current_stats(phase);
    return s ? mean_over_test(s->pwhc, cut) : 0.0;
}

double harm_max_pohc_current(int phase) {
    const PhaseStats* s = current_stats(phase);
    return s ? s->max_pohc : 0.0;
}
