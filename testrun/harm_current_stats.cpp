// Mean THC, mean PWHC and largest POHC of the shown test. The results panel asks for them on every
// repaint, once per phase, so each thread keeps what it folded in last time and only adds the
// records that came since; the reference current moves as records come, so the orders near the
// 1 % cut keep the steps that their crossing would add or take away.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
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
// A long stretch of records is folded in this many parts at once (always as many, so the sums
// come out the same on every machine); a short one in one go.
constexpr int FOLD_PARTS = 8;
constexpr int PARTS_FROM_RECORDS = 16384;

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

    // A sum for the same band with nothing taken in yet.
    CutSum same_band() const {
        CutSum s;
        s.low_ = low_;
        s.high_ = high_;
        s.first_order_ = first_order_;
        s.weighted_ = weighted_;
        return s;
    }

    // Adds what another sum built for the same band took in after this one's records.
    void merge(const CutSum& later) {
        sure_ += later.sure_;
        for (std::size_t b = 0; b < totals_.size(); ++b) {
            totals_[b] += later.totals_[b];
            steps_[b].insert(steps_[b].end(), later.steps_[b].begin(), later.steps_[b].end());
        }
    }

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

using PhaseTable = std::array<PhaseStats, HARM_PHASES>;

// Made on a thread's first use: kept in thread-local storage itself, its 50 KB would be copied
// into every thread the program starts.
PhaseTable& thread_stats() {
    thread_local std::unique_ptr<PhaseTable> table;
    if (!table) table = std::make_unique<PhaseTable>();
    return *table;
}

bool same_record(const HarmonicSample& a, const HarmonicSample& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool still_fits(const PhaseStats& s, const HarmTestRecord& test, int phase, int stride) {
    if (s.test != &test || s.stride != stride || s.folded > test.record_count) return false;
    if (s.folded == 0) return true;
    const std::optional<HarmonicSample> first = harm_record_at(test, stride, 0, phase);
    const std::optional<HarmonicSample> last = harm_record_at(test, stride, s.folded - 1, phase);
    return first && last && same_record(*first, s.first) && same_record(*last, s.last);
}

// What records [from, to) of one phase add: the cut sums that are on and the largest POHC.
struct Fold {
    CutSum thc;
    CutSum pwhc;
    bool thc_on = false;
    bool pwhc_on = false;
    bool pohc_on = false;
    double max_pohc = 0.0;
    int folded = 0;
    HarmonicSample first{};
    HarmonicSample last{};
};

void fold_part(Fold& f, const HarmTestRecord& test, int phase, int stride, int from, int to) {
    const std::size_t start = static_cast<std::size_t>(from) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(phase);
    test.records.for_each_strided(start, static_cast<std::size_t>(stride), static_cast<std::size_t>(to - from),
                                  [&f](std::size_t k, const HarmonicSample& r) {
                                      if (f.thc_on) f.thc.add(r);
                                      if (f.pwhc_on) f.pwhc.add(r);
                                      if (f.pohc_on) f.max_pohc = std::max(f.max_pohc, harm_pohc_of_record(r));
                                      if (k == 0) f.first = r;
                                      f.last = r;
                                      ++f.folded;
                                  });
}

// Folds records [from, to) into `into`; a long stretch is split among threads, each unpacking
// only the phase's own records, and the parts are added in their order.
void fold(Fold& into, const HarmTestRecord& test, int phase, int stride, int from, int to) {
    if (to <= from) return;
    std::vector<Fold> parts(to - from < PARTS_FROM_RECORDS ? 1 : FOLD_PARTS);
    const int each = (to - from) / static_cast<int>(parts.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Fold& part = parts[i];
        part.thc = into.thc.same_band();
        part.pwhc = into.pwhc.same_band();
        part.thc_on = into.thc_on;
        part.pwhc_on = into.pwhc_on;
        part.pohc_on = into.pohc_on;
        const int a = from + static_cast<int>(i) * each;
        const int b = i + 1 == parts.size() ? to : a + each;
        if (i == 0) continue;
        threads.emplace_back([&part, &test, phase, stride, a, b] { fold_part(part, test, phase, stride, a, b); });
    }
    fold_part(parts[0], test, phase, stride, from, parts.size() == 1 ? to : from + each);
    for (std::thread& t : threads) t.join();
    if (into.folded == 0 && parts[0].folded) into.first = parts[0].first;
    for (const Fold& part : parts) {
        if (into.thc_on) into.thc.merge(part.thc);
        if (into.pwhc_on) into.pwhc.merge(part.pwhc);
        into.max_pohc = std::max(into.max_pohc, part.max_pohc);
        if (part.folded) into.last = part.last;
        into.folded += part.folded;
    }
}

void refold(CutSum& sum, const HarmTestRecord& test, int phase, int stride, int records, double cut, int first_order,
            bool weighted) {
    Fold f;
    f.thc.reset(cut, first_order, weighted);
    f.thc_on = true;
    fold(f, test, phase, stride, 0, records);
    sum = std::move(f.thc);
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
    PhaseStats& s = thread_stats()[static_cast<std::size_t>(phase)];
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
    if (s.folded >= test.record_count) return &s;
    Fold f;
    f.thc = std::move(s.thc);
    f.pwhc = std::move(s.pwhc);
    f.thc_on = f.pwhc_on = follow_cut;
    f.pohc_on = true;
    f.max_pohc = s.max_pohc;
    f.folded = s.folded;
    f.first = s.first;
    f.last = s.last;
    fold(f, test, phase, stride, s.folded, test.record_count);
    s.thc = std::move(f.thc);
    s.pwhc = std::move(f.pwhc);
    s.max_pohc = f.max_pohc;
    s.folded = f.folded;
    s.first = f.first;
    s.last = f.last;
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
