// Partial records of one phase up to the data point. A day-long test has hundreds of thousands
// of records a phase, and the chart may show any of them: each phase keeps its running sums,
// maxima and minima, marked every so many records, brought up to date as records arrive and
// when a test is loaded. A paint folds in at most one stretch between marks.
#include "graphs/harm_partials.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "app/record_codec.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_summary.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr int kMarkSpacing = 1024;
constexpr std::size_t kTrailsKept = 8;  // the live test, the loaded one and a few report copies

// Records 0..count-1 of a phase folded in order, every one summed.
struct Fold {
    HarmonicSample sum{};
    HarmonicSample maximum{};  // starts at 0: values below 0 never win
    HarmonicSample minimum{};
    int count = 0;

    void add(const HarmonicSample& r) {
        // The first record's values are the minima whatever they are, NaN included.
        if (count == 0) std::memcpy(minimum.values, r.values, sizeof minimum.values);
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            const double x = r.values[v];
            sum.values[v] += x;
            if (x > maximum.values[v]) maximum.values[v] = x;
            if (x < minimum.values[v]) minimum.values[v] = x;
        }
        ++count;
    }

    template <int kSlots>
    void add_slots(const unsigned char* values, std::size_t step, std::size_t rows, int v0) {
        double s[kSlots], hi[kSlots], lo[kSlots];
#pragma GCC unroll 8
        for (int j = 0; j < kSlots; ++j) s[j] = sum.values[v0 + j], hi[j] = maximum.values[v0 + j], lo[j] = minimum.values[v0 + j];
        const unsigned char* row = values + 8 * static_cast<std::size_t>(v0);
        for (std::size_t k = 0; k < rows; ++k, row += step)
#pragma GCC unroll 8
            for (int j = 0; j < kSlots; ++j) {
                const double x = record_codec::read_f64_le(row + 8 * j);
                s[j] += x;
                hi[j] = x > hi[j] ? x : hi[j];
                lo[j] = x < lo[j] ? x : lo[j];
            }
#pragma GCC unroll 8
        for (int j = 0; j < kSlots; ++j) sum.values[v0 + j] = s[j], maximum.values[v0 + j] = hi[j], minimum.values[v0 + j] = lo[j];
    }

    // n records in the stored layout, step bytes apart, as n calls of add would fold them: a few
    // slots at a time over a few rows, so that the running figures stay in registers.
    void add_rows(const unsigned char* first, std::size_t step, std::size_t n) {
        if (n == 0) return;
        if (count == 0) {
            HarmonicSample r;
            harmonic_sample_from_bytes(first, r);
            add(r);
            first += step;
            --n;
        }
        constexpr std::size_t kTile = 16;  // rows read while still in the first-level cache
        for (std::size_t t = 0; t < n; t += kTile) {
            const std::size_t rows = std::min(kTile, n - t);
            const unsigned char* tile = first + t * step + HARMONIC_SAMPLE_VALUES_AT;
            int v = 0;
            for (; v + 8 <= HARM_VALUE_COUNT; v += 8) add_slots<8>(tile, step, rows, v);
            if (v + 4 <= HARM_VALUE_COUNT) add_slots<4>(tile, step, rows, v), v += 4;
            if (v + 2 <= HARM_VALUE_COUNT) add_slots<2>(tile, step, rows, v), v += 2;
            if (v < HARM_VALUE_COUNT) add_slots<1>(tile, step, rows, v);
        }
        count += static_cast<int>(n);
    }
};

// One phase of one record list. The list's identity changes whenever a stored record changes or
// the list is replaced, so a trail with the same identity only ever needs the records appended since.
struct Trail {
    std::mutex lock;
    std::uint64_t identity = 0;
    int phase = 0;
    int stride = 0;
    std::vector<Fold> marks;  // marks[j]: the first j * kMarkSpacing records
    Fold end;                 // every record folded so far

    int available(const HarmRecordStore& records) const {
        const std::size_t size = records.size();
        if (size <= static_cast<std::size_t>(phase)) return 0;
        return static_cast<int>((size - static_cast<std::size_t>(phase) + static_cast<std::size_t>(stride) - 1) /
                                static_cast<std::size_t>(stride));
    }

    void take(const HarmonicSample& r) {
        if (end.count % kMarkSpacing == 0) marks.push_back(end);
        end.add(r);
    }

    // n records of this phase in the stored layout, step bytes apart, folded as take folds them.
    void take_rows(const unsigned char* first, std::size_t step, std::size_t n) {
        while (n) {
            if (end.count % kMarkSpacing == 0) marks.push_back(end);
            const std::size_t run = std::min(n, static_cast<std::size_t>(kMarkSpacing - end.count % kMarkSpacing));
            end.add_rows(first, step, run);
            first += run * step;
            n -= run;
        }
    }

    void follow(const HarmRecordStore& records) {
        const int from = end.count;
        const int to = available(records);
        if (to <= from) return;
        records.for_each_strided(static_cast<std::size_t>(from) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(phase),
                                 static_cast<std::size_t>(stride), static_cast<std::size_t>(to - from),
                                 [&](std::size_t, const HarmonicSample& r) { take(r); });
    }

    // Records 0..last folded; last below end.count.
    Fold through(const HarmRecordStore& records, int last) const {
        if (last + 1 == end.count) return end;
        const std::size_t j = static_cast<std::size_t>((last + 1) / kMarkSpacing);
        Fold f = marks[j];
        const int from = f.count;
        records.for_each_strided(static_cast<std::size_t>(from) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(phase),
                                 static_cast<std::size_t>(stride), static_cast<std::size_t>(last + 1 - from),
                                 [&](std::size_t, const HarmonicSample& r) { f.add(r); });
        return f;
    }
};

std::mutex g_trails_lock;
std::vector<std::shared_ptr<Trail>> g_trails;  // the most recently used first

// Puts a trail made elsewhere in place of any of the same list and phase.
void keep_trail(const std::shared_ptr<Trail>& trail) {
    std::lock_guard<std::mutex> hold(g_trails_lock);
    g_trails.erase(std::remove_if(g_trails.begin(), g_trails.end(),
                                  [&](const std::shared_ptr<Trail>& t) {
                                      return t->identity == trail->identity && t->phase == trail->phase &&
                                             t->stride == trail->stride;
                                  }),
                   g_trails.end());
    g_trails.insert(g_trails.begin(), trail);
    if (g_trails.size() > kTrailsKept) g_trails.pop_back();
}

std::shared_ptr<Trail> trail_of(const HarmRecordStore& records, int phase, int stride) {
    std::lock_guard<std::mutex> hold(g_trails_lock);
    const std::uint64_t identity = records.identity();
    for (std::size_t i = 0; i < g_trails.size(); ++i) {
        if (g_trails[i]->identity != identity || g_trails[i]->phase != phase || g_trails[i]->stride != stride) continue;
        std::rotate(g_trails.begin(), g_trails.begin() + static_cast<std::ptrdiff_t>(i),
                    g_trails.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return g_trails.front();
    }
    auto trail = std::make_shared<Trail>();
    trail->identity = identity;
    trail->phase = phase;
    trail->stride = stride;
    g_trails.insert(g_trails.begin(), trail);
    if (g_trails.size() > kTrailsKept) g_trails.pop_back();
    return trail;
}

// The answer of the last question, for the per-order questions of one paint.
struct Answer {
    std::uint64_t identity = 0;
    int phase = -1;
    int stride = 0;
    int n = -1;
    int averaging_limit = 0;
    int available = 0;
    HarmPartials partials;
};
thread_local Answer t_answer;

} // namespace

void harm_partials_follow(const HarmTestRecord& test) {
    const int stride = harm_phase_count(g_test_kind);
    std::shared_ptr<Trail> trails[HARM_PHASES];
    std::unique_lock<std::mutex> holds[HARM_PHASES];
    std::size_t from = test.records.size();
    for (int p = 0; p < stride; ++p) {
        trails[p] = trail_of(test.records, p, stride);
        holds[p] = std::unique_lock<std::mutex>(trails[p]->lock);
        from = std::min(from, static_cast<std::size_t>(trails[p]->end.count) * static_cast<std::size_t>(stride));
    }
    // A long stretch (a test just loaded) is unpacked a chunk at a time, every phase from one pass.
    constexpr std::size_t kChunk = 4096;  // 64 blocks: unpacked on this thread, no helpers started
    std::vector<HarmonicSample> chunk;
    const std::size_t size = test.records.size();
    for (std::size_t at = from; at < size; at += kChunk) {
        const std::size_t n = std::min(kChunk, size - at);
        chunk.resize(n);
        test.records.copy(at, n, chunk.data());
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = at + k;
            Trail& t = *trails[i % static_cast<std::size_t>(stride)];
            if (static_cast<std::size_t>(t.end.count) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(t.phase) == i)
                t.take(chunk[k]);
        }
    }
}

struct HarmPartialsDraft::State {
    int stride = 1;
    std::shared_ptr<Trail> trails[HARM_PHASES];
    std::mutex lock;
    std::size_t next = 0;  // bytes folded, or being folded
    bool busy = false;     // a thread is folding
    bool failed = false;
    std::map<std::size_t, std::vector<unsigned char>> early;  // pieces ahead of their turn

    void fold(std::size_t at, const unsigned char* bytes, std::size_t size) {
        const std::size_t first = at / HARMONIC_SAMPLE_SIZE;
        const std::size_t rows = size / HARMONIC_SAMPLE_SIZE;
        const std::size_t phases = static_cast<std::size_t>(stride);
        for (std::size_t k = 0; k < phases && k < rows; ++k)
            trails[(first + k) % phases]->take_rows(bytes + k * HARMONIC_SAMPLE_SIZE, phases * HARMONIC_SAMPLE_SIZE,
                                                    (rows - k + phases - 1) / phases);
    }
};

HarmPartialsDraft::HarmPartialsDraft(int phase_count) : state_(std::make_unique<State>()) {
    state_->stride = std::clamp(phase_count, 1, static_cast<int>(HARM_PHASES));
    for (int p = 0; p < state_->stride; ++p) {
        state_->trails[p] = std::make_shared<Trail>();
        state_->trails[p]->phase = p;
        state_->trails[p]->stride = state_->stride;
    }
}

HarmPartialsDraft::~HarmPartialsDraft() = default;

void HarmPartialsDraft::records(std::size_t at, const unsigned char* bytes, std::size_t size) {
    State& s = *state_;
    std::unique_lock<std::mutex> hold(s.lock);
    if (at % HARMONIC_SAMPLE_SIZE != 0 || size % HARMONIC_SAMPLE_SIZE != 0) s.failed = true;
    if (s.failed) return;
    // A piece ahead of its turn waits as a copy: the one whose turn it is may still be packing.
    if (s.busy || at != s.next) {
        s.early.emplace(at, std::vector<unsigned char>(bytes, bytes + size));
        return;
    }
    s.busy = true;
    std::vector<unsigned char> held;
    for (;;) {
        s.next = at + size;
        hold.unlock();
        s.fold(at, bytes, size);
        hold.lock();
        const auto waiting = s.early.find(s.next);
        if (waiting == s.early.end()) break;
        held = std::move(waiting->second);
        s.early.erase(waiting);
        at = s.next;
        bytes = held.data();
        size = held.size();
    }
    s.busy = false;
}

void HarmPartialsDraft::keep_for(const HarmRecordStore& records) {
    State& s = *state_;
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.failed || s.busy || !s.early.empty() || s.next != records.size() * HARMONIC_SAMPLE_SIZE) return;
    for (int p = 0; p < s.stride; ++p) {
        s.trails[p]->identity = records.identity();
        keep_trail(s.trails[p]);
        // Kept trails change as records arrive: this draft keeps none of them.
        s.trails[p] = std::make_shared<Trail>();
    }
    s.failed = true;
}

void harm_partials_share(const HarmRecordStore& from, const HarmRecordStore& to) {
    if (from.identity() == to.identity() || !to.holds_same_records(from)) return;
    std::vector<std::shared_ptr<Trail>> found;
    {
        std::lock_guard<std::mutex> hold(g_trails_lock);
        for (const auto& t : g_trails)
            if (t->identity == from.identity()) found.push_back(t);
    }
    for (const auto& t : found) {
        auto copy = std::make_shared<Trail>();
        {
            std::lock_guard<std::mutex> hold(t->lock);
            copy->phase = t->phase;
            copy->stride = t->stride;
            copy->marks = t->marks;
            copy->end = t->end;
        }
        copy->identity = to.identity();
        keep_trail(copy);
    }
}

int harm_partials_kept(const HarmRecordStore& records, int phase) {
    const int stride = harm_phase_count(g_test_kind);
    std::shared_ptr<Trail> found;
    {
        std::lock_guard<std::mutex> hold(g_trails_lock);
        for (const auto& t : g_trails)
            if (t->identity == records.identity() && t->phase == phase && t->stride == stride) found = t;
    }
    if (!found) return 0;
    std::lock_guard<std::mutex> hold(found->lock);
    return found->end.count;
}

bool harm_partials_at(const HarmTestRecord& test, int n, int phase, HarmPartials* out) {
    if (n < 0 || n > test.record_count || test.records.empty() || phase < 0 || phase >= HARM_PHASES) return false;
    const int stride = harm_phase_count(g_test_kind);
    Answer& a = t_answer;
    const std::shared_ptr<Trail> trail = trail_of(test.records, phase, stride);
    std::lock_guard<std::mutex> hold(trail->lock);
    trail->follow(test.records);
    const int available = trail->end.count;
    if (a.identity == trail->identity && a.phase == phase && a.stride == stride && a.n == n &&
        a.averaging_limit == test.averaging_limit && a.available == available) {
        *out = a.partials;
        return true;
    }
    HarmPartials result;
    const int last = std::min(n, available - 1);
    if (last >= 0) {
        // Sums and maxima stop at the averaging limit; the minimum takes every record.
        const int summed_last = test.averaging_limit > 0 ? std::min(last, test.averaging_limit - 1) : last;
        const Fold all = trail->through(test.records, last);
        const Fold summed = summed_last == last ? all : trail->through(test.records, summed_last);
        result.sum = summed.sum;
        result.count = summed.count;
        result.maximum = summed.maximum;
        result.minimum = all.minimum;
    }
    a = Answer{trail->identity, phase, stride, n, test.averaging_limit, available, result};
    *out = result;
    return true;
}

void harm_partial_sum(const HarmTestRecord& test, int n, HarmonicSample* sum, int* count, int phase) {
    HarmPartials p;
    if (!harm_partials_at(test, n, phase, &p)) return;
    *sum = p.sum;
    *count = p.count;
}

void harm_partial_max(const HarmTestRecord& test, int n, HarmonicSample* maximum, int phase) {
    HarmPartials p;
    if (!harm_partials_at(test, n, phase, &p)) return;
    *maximum = p.maximum;
}

double harm_partial_min(const HarmTestRecord& test, int n, int phase, int value) {
    HarmPartials p;
    if (!harm_partials_at(test, n, phase, &p)) return 0.0;
    return p.minimum.values[value];
}

double harm_pohc_limit(const HarmTestRecord& test, int phase) {
    double squares = 0.0;
    for (int n = 21; n <= 39; n += 2) {
        const double limit = test.limit[phase].values[harm_order_value(n)];
        squares += limit * limit;
    }
    return std::sqrt(squares);
}

HarmReference harm_reference_values(const HarmonicSample& maximum, const HarmonicSample& sum, int count) {
    const HarmonicsSettings& s = g_harmonics_settings;
    constexpr int SPECIFIED = 2;
    constexpr int CLASS_D_FRIDGE = 8;
    auto near = [](double stated, double measured) { return stated >= 0.9 * measured && stated <= 1.1 * measured; };
    HarmReference r;
    r.power = maximum.values[HV_ACTIVE_POWER];
    if (s.Mode == SPECIFIED && near(s.Watts, r.power))
        r.power = s.Watts;
    else if (s.Class == CLASS_D_FRIDGE)
        r.power = s.Watts * 0.78;
    r.current = harm_reference_current_of(sum, count);
    r.power_factor = count ? sum.values[HV_POWER_FACTOR] / count : 0.0;
    if (s.Mode == SPECIFIED && near(s.PowerFactor, r.power_factor)) r.power_factor = s.PowerFactor;
    r.fundamental = count ? sum.values[harm_order_value(1)] / count : 0.0;
    return r;
}

double harm_raise_limit(HarmTestRecord& test, int phase, int n, const HarmReference& r) {
    const HarmonicsSettings& s = g_harmonics_settings;
    const double live = kind_is_above_16a(g_test_kind)
                            ? harm_3_12_limit_interpolate(n, s.Class, s.Rsce, r.current, IEC312_SEL_ORDER)
                            : harm_current_limit(n, s.Class, r.current, r.fundamental, r.power_factor, r.power, false);
    double& kept = test.limit[phase].values[harm_order_value(n)];
    if (live > kept) kept = live;
    return kept;
}
