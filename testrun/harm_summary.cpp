// THC, PWHC, POHC and THD of records, tests and series; the reference current and the checks
// of crest factor and load.
#include "testrun/harm_summary.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <iomanip>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "comms/comms.h"
#include "testrun/harm_limits.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr int FIRST_PWHC_ORDER = 14;
constexpr int FIRST_POHC_ORDER = 21;
constexpr int LAST_POHC_ORDER = 39;
constexpr double COUNTED_FRACTION_OF_IREF = 0.01;  // THC and PWHC leave out orders below 1 % of Iref
constexpr double SPECIFIED_AMPS_WINDOW = 0.1;
constexpr double CREST_FACTOR_MIN = 1.40;
constexpr double CREST_FACTOR_MAX = 1.42;
constexpr int THD_DECIMALS = 3;  // every view, report and workbook cell of a THD

HarmStoredTestLoader g_loader = nullptr;
HarmPrivateTestReader g_private_reader = nullptr;
HarmSeriesSnapshotTaker g_snapshot_taker = nullptr;
thread_local HarmPrivateTests* t_private = nullptr;

double order_amps(const HarmonicSample& r, int n) { return r.values[harm_order_value(n)]; }

// Values whose sign marks over-range are gathered by magnitude.
bool gathered_by_magnitude(int value) {
    return value == HV_VOLTAGE_RMS || value == HV_CURRENT_RMS || value == HV_VOLTAGE_CREST || value == HV_CURRENT_CREST;
}

std::optional<HarmonicSample> element(const HarmTestRecord& test, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= test.records.size()) return std::nullopt;
    return test.records[static_cast<std::size_t>(index)];
}

// The walks unpack a chunk of a phase's windows on worker threads while this thread folds the
// chunks before it in order, so every sum runs in the order of the records. A chunk is a whole
// number of blocks, so no block is unpacked twice.
constexpr std::size_t kChunkWindows = 32 * HarmRecordStore::kBlockRecords;

// Everything the fold takes from one record.
struct RecordFigures {
    double thc, pwhc, pohc;
    double values[HARM_VALUE_COUNT];  // by magnitude where the sign marks over-range
};

// One chunk as a worker leaves it: its records' figures and its maxima, which need no order.
struct ChunkFigures {
    std::vector<RecordFigures> records;
    double thc_max = 0.0, pwhc_max = 0.0, pohc_max = 0.0, thd_max = 0.0;
    // Per value: the largest, the first record holding it (-1 for none), and whether a NaN came
    // by (the running maximum then depends on where it stood, so the fold takes that value
    // record by record).
    double value_max[HARM_VALUE_COUNT];
    int value_at[HARM_VALUE_COUNT];
    bool value_nan[HARM_VALUE_COUNT];
};

void make_chunk(const HarmTestRecord& t, int phase, int phases, double iref, bool series, std::size_t chunk,
                ChunkFigures& out) {
    const std::size_t first = chunk * kChunkWindows;
    const std::size_t count = std::min(kChunkWindows, static_cast<std::size_t>(t.record_count) - first);
    out.records.resize(count);
    out.thc_max = out.pwhc_max = out.pohc_max = out.thd_max = 0.0;
    std::fill(std::begin(out.value_max), std::end(out.value_max), -HUGE_VAL);
    std::fill(std::begin(out.value_at), std::end(out.value_at), -1);
    std::fill(std::begin(out.value_nan), std::end(out.value_nan), false);
    std::size_t made = 0;
    t.records.for_each_strided(static_cast<std::size_t>(phase) + first * static_cast<std::size_t>(phases),
                               static_cast<std::size_t>(phases), count,
                               [&](std::size_t k, const HarmonicSample& r) {
        RecordFigures& f = out.records[k];
        f.thc = harm_thc_of_record(r, iref);
        f.pwhc = harm_pwhc_of_record(r, iref);
        f.pohc = harm_pohc_of_record(r);
        out.thc_max = std::max(out.thc_max, f.thc);
        out.pwhc_max = std::max(out.pwhc_max, f.pwhc);
        out.pohc_max = std::max(out.pohc_max, f.pohc);
        made = k + 1;
        if (!series) return;
        out.thd_max = std::max(out.thd_max, harm_thd_percent(r));
        for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
            const double x = gathered_by_magnitude(v) ? std::fabs(r.values[v]) : r.values[v];
            f.values[v] = x;
            if (std::isnan(x)) out.value_nan[v] = true;
            if (x <= out.value_max[v]) continue;
            out.value_max[v] = x;
            out.value_at[v] = static_cast<int>(k);
        }
    });
    out.records.resize(made);  // the list may end before the count
}

// make(chunk, slot) on workers, fold(chunk, slot) here, chunk by chunk in order.
template <class Make, class Fold>
void in_chunks(std::size_t chunks, std::vector<ChunkFigures>& slots, const Make& make, const Fold& fold) {
    // A few workers: the machine is often busy with more than this walk.
    constexpr std::size_t kMostWorkers = 4;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers = std::min({cores - 1, kMostWorkers, chunks > 1 ? chunks : 0});
    if (workers == 0) {
        slots.resize(1);
        for (std::size_t j = 0; j < chunks; ++j) {
            make(j, slots[0]);
            fold(j, slots[0]);
        }
        return;
    }
    const std::size_t S = 2 * workers;
    slots.resize(S);
    std::vector<std::size_t> made(S, 0);  // chunk + 1 of what the slot holds
    std::mutex m;
    std::condition_variable changed;
    std::size_t next = 0, folded = 0;
    auto work = [&] {
        for (;;) {
            std::unique_lock lock(m);
            const std::size_t j = next++;
            if (j >= chunks) return;
            changed.wait(lock, [&] { return j < folded + S; });
            lock.unlock();
            make(j, slots[j % S]);
            lock.lock();
            made[j % S] = j + 1;
            changed.notify_all();
        }
    };
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(work);
    for (std::size_t j = 0; j < chunks; ++j) {
        {
            std::unique_lock lock(m);
            changed.wait(lock, [&] { return made[j % S] == j + 1; });
        }
        fold(j, slots[j % S]);
        std::lock_guard lock(m);
        folded = j + 1;
        changed.notify_all();
    }
}

// Everything the summaries take from one phase of one test, gathered in one walk of its records.
struct TestFigures {
    double thc_max = 0.0, thc_total = 0.0;
    double pwhc_max = 0.0, pwhc_total = 0.0;
    double pohc_max = 0.0, pohc_total = 0.0;
    int record_count = 0;
    double pohc_limit = 0.0;

    double mean(double total) const { return record_count <= 0 ? 0.0 : total / record_count; }
};

// The same for every test of the series, and what the series summaries fold over all of them.
// The series sums run on across the tests in their order, as a walk test by test adds them.
struct SeriesFigures {
    std::vector<TestFigures> tests;  // test n at n - 1
    double thc_total = 0.0;
    long thc_records = 0;
    double thd_max = 0.0;
    HarmonicSample average{};
    int average_count = 0;
    HarmonicSample maximum{};
    double power_factor_at_maximum = 0.0;
    bool power_factor_found = false;
};

// Folds phase p of test t into its figures and, when given, into the series' figures.
TestFigures gather(const HarmTestRecord& t, int phase, SeriesFigures* series) {
    TestFigures f;
    f.record_count = t.record_count;
    if (phase >= 0 && phase < HARM_PHASES) f.pohc_limit = harm_pohc_limit_of(t.limit[phase]);
    const int c = harm_record_phase_count();
    if (c < 1 || phase < 0 || phase >= c || t.record_count <= 0) return f;
    const double iref = harm_reference_current(t, phase);
    const std::size_t chunks = (static_cast<std::size_t>(t.record_count) + kChunkWindows - 1) / kChunkWindows;
    std::vector<ChunkFigures> slots;
    in_chunks(
        chunks, slots,
        [&](std::size_t j, ChunkFigures& chunk) { make_chunk(t, phase, c, iref, series != nullptr, j, chunk); },
        [&](std::size_t j, const ChunkFigures& chunk) {
            f.thc_max = std::max(f.thc_max, chunk.thc_max);
            f.pwhc_max = std::max(f.pwhc_max, chunk.pwhc_max);
            f.pohc_max = std::max(f.pohc_max, chunk.pohc_max);
            for (const RecordFigures& r : chunk.records) {
                f.thc_total += r.thc;
                f.pwhc_total += r.pwhc;
                f.pohc_total += r.pohc;
            }
            if (!series) return;
            SeriesFigures& s = *series;
            for (const RecordFigures& r : chunk.records) s.thc_total += r.thc;
            s.thc_records += static_cast<long>(chunk.records.size());
            s.thd_max = std::max(s.thd_max, chunk.thd_max);
            const std::size_t first = j * kChunkWindows;
            std::size_t averaged = chunk.records.size();
            if (t.averaging_limit > 0)
                averaged = std::min(averaged, static_cast<std::size_t>(
                                                  std::max<long>(0, static_cast<long>(t.averaging_limit) -
                                                                        static_cast<long>(first))));
            for (std::size_t k = 0; k < averaged; ++k)
                for (int v = 0; v < HARM_VALUE_COUNT; ++v) s.average.values[v] += chunk.records[k].values[v];
            s.average_count += static_cast<int>(averaged);
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                double& most = s.maximum.values[v];
                const auto take = [&](std::size_t k) {
                    most = chunk.records[k].values[v];
                    if (v == HV_ACTIVE_POWER) {
                        s.power_factor_at_maximum = chunk.records[k].values[HV_POWER_FACTOR];
                        s.power_factor_found = true;
                    }
                };
                if (chunk.value_nan[v] || std::isnan(most)) {
                    for (std::size_t k = 0; k < chunk.records.size(); ++k)
                        if (!(chunk.records[k].values[v] <= most)) take(k);
                } else if (chunk.value_at[v] >= 0 && !(chunk.value_max[v] <= most)) {
                    take(static_cast<std::size_t>(chunk.value_at[v]));
                }
            }
        });
    return f;
}

// Shows each stored test in turn as the current test, then puts back what was shown.
// On a thread with its own buffer the tests are read into that buffer and nothing is shown.
class StoredTestWalk {
public:
    StoredTestWalk() {
        if (t_private) return;
        index_ = g_harm_current_test_index;
        current_ = g_current_test;
    }
    ~StoredTestWalk() {
        if (t_private) return;
        g_current_test = current_;
        harm_load_stored_test(index_);
    }
    const HarmTestRecord& show(int n) {
        if (t_private) return t_private->load(n);
        harm_load_stored_test(n);
        g_current_test = &g_harm_loaded_test;
        return g_harm_loaded_test;
    }

private:
    int index_ = 0;
    HarmTestRecord* current_ = nullptr;
};

int series_test_count() { return t_private ? t_private->series().test_count : g_harm_test_count; }

bool stored_test_exists(int n) { return n >= 1 && n <= series_test_count() && harm_stored_tests_readable(); }

SeriesFigures walk_series(int phase) {
    SeriesFigures s;
    StoredTestWalk walk;
    for (int n = 1; n <= series_test_count(); ++n) s.tests.push_back(gather(walk.show(n), phase, &s));
    return s;
}

// What the figures of a phase were gathered under; anything else gathers them again.
struct SeriesKey {
    int phase = 0;
    int tests = 0;
    int kind = 0;
    int mode = 0;
    double amps = 0.0;
    int override_ticked = 0;
    bool operator==(const SeriesKey&) const = default;
};

SeriesKey key_now(int phase) {
    return SeriesKey{phase, series_test_count(), g_test_kind, g_harmonics_settings.Mode, g_harmonics_settings.Amps,
                     g_iec60974_override ? 1 : 0};
}

}  // namespace

// A report's own tests stay as they were read while it runs, so the figures of each phase are
// gathered once and every summary the report asks for is taken from them.
struct HarmPrivateTests::Figures {
    std::vector<std::pair<SeriesKey, SeriesFigures>> phases;
};

namespace {

// The series' figures of a phase: on a thread with its own tests gathered once for the
// report, elsewhere by a walk now (the tests may change between calls).
const SeriesFigures& series_figures(int phase, SeriesFigures& scratch) {
    if (!t_private) {
        scratch = walk_series(phase);
        return scratch;
    }
    auto& kept = t_private->figures()->phases;
    const SeriesKey key = key_now(phase);
    for (const auto& [k, figures] : kept)
        if (k == key) return figures;
    kept.emplace_back(key, walk_series(phase));
    return kept.back().second;
}

// A figure of stored test n, -1 when n is outside the series. Elsewhere than in a report only
// test n is walked.
double of_stored_test(int n, int phase, double (*take)(const TestFigures&)) {
    if (!stored_test_exists(n)) return -1.0;
    if (t_private) {
        SeriesFigures scratch;
        return take(series_figures(phase, scratch).tests[static_cast<std::size_t>(n - 1)]);
    }
    StoredTestWalk walk;
    return take(gather(walk.show(n), phase, nullptr));
}

double thc_with_test_iref(const HarmTestRecord& t, int phase, bool maximum) {
    const TestFigures f = gather(t, phase, nullptr);
    return maximum ? f.thc_max : f.mean(f.thc_total);
}

double pwhc_with_test_iref(const HarmTestRecord& t, int phase, bool maximum) {
    const TestFigures f = gather(t, phase, nullptr);
    return maximum ? f.pwhc_max : f.mean(f.pwhc_total);
}

}  // namespace

HarmStoredTestLoader harm_set_stored_test_loader(HarmStoredTestLoader loader) {
    return std::exchange(g_loader, loader);
}
bool harm_stored_tests_readable() { return t_private ? g_private_reader != nullptr : g_loader != nullptr; }
bool harm_load_stored_test(int n) {
    if (t_private) {
        t_private->load(n);
        return true;
    }
    return g_loader ? g_loader(n) : false;
}

HarmPrivateTestReader harm_set_private_test_reader(HarmPrivateTestReader reader) {
    return std::exchange(g_private_reader, reader);
}

void harm_set_series_snapshot_taker(HarmSeriesSnapshotTaker taker) { g_snapshot_taker = taker; }

std::shared_ptr<const HarmSeriesSnapshot> harm_take_series_snapshot() {
    auto series = std::make_shared<HarmSeriesSnapshot>();
    series->test_count = g_harm_test_count;
    series->shown_index = g_harm_current_test_index;
    if (g_snapshot_taker) g_snapshot_taker(*series);
    return series;
}

HarmPrivateTests::HarmPrivateTests(std::shared_ptr<const HarmSeriesSnapshot> series)
    : outer_(t_private), series_(series ? std::move(series) : harm_take_series_snapshot()) {
    t_private = this;
}
HarmPrivateTests::~HarmPrivateTests() { t_private = outer_; }

int harm_shown_test_index() { return t_private ? t_private->series().shown_index : g_harm_current_test_index; }

HarmPrivateTests::Figures* HarmPrivateTests::figures() {
    if (!figures_) figures_ = std::make_unique<Figures>();
    return figures_.get();
}

const HarmTestRecord& HarmPrivateTests::load(int n) {
    if (held != n && n >= 1 && n <= series_->test_count) {
        held = 0;
        test = HarmTestRecord{};
        if (series_->loaded_number == n) {
            test = series_->loaded;
            held = n;
        } else if (g_private_reader && g_private_reader(n, test)) {
            held = n;
        }
    }
    return test;
}

HarmTestRecord& harm_stored_test_buffer() { return t_private ? t_private->test : g_harm_loaded_test; }

int harm_record_phase_count() { return harm_phase_count(g_test_kind); }

double harm_reference_current_of(const HarmonicSample& sum, int count) {
    double iref = count > 0 ? sum.values[HV_CURRENT_RMS] / count : 0.0;
    const HarmonicsSettings& s = g_harmonics_settings;
    if (s.Mode == 2) {
        const bool within = s.Amps >= (1.0 - SPECIFIED_AMPS_WINDOW) * iref && s.Amps <= (1.0 + SPECIFIED_AMPS_WINDOW) * iref;
        if (within || g_iec60974_override) iref = s.Amps;
    }
    return iref;
}

double harm_reference_current(const HarmTestRecord& test, int phase) {
    if (phase < 0 || phase >= HARM_PHASES) return harm_reference_current_of(HarmonicSample{}, 0);
    return harm_reference_current_of(test.sum[phase], test.sum_count[phase]);
}

double harm_3_12_phase_limit(const HarmTestRecord& test, int phase, int selector) {
    const HarmonicsSettings& s = g_harmonics_settings;
    return harm_3_12_limit_interpolate(-1, s.Class, s.Rsce, harm_reference_current(test, phase), selector);
}

double harm_thc_of_record(const HarmonicSample& r, double iref) {
    double squares = 0.0;
    for (int n = 2; n <= HARM_ORDERS; ++n) {
        const double h = order_amps(r, n);
        if (h >= COUNTED_FRACTION_OF_IREF * iref) squares += h * h;
    }
    return std::sqrt(squares);
}

double harm_pwhc_of_record(const HarmonicSample& r, double iref) {
    double weighted = 0.0;
    for (int n = FIRST_PWHC_ORDER; n <= HARM_ORDERS; ++n) {
        const double h = order_amps(r, n);
        if (h >= COUNTED_FRACTION_OF_IREF * iref) weighted += n * h * h;
    }
    return std::sqrt(weighted);
}

double harm_thd_percent(const HarmonicSample& r) {
    const double h1 = order_amps(r, 1);
    if (h1 == 0.0) return 0.0;
    double squares = 0.0;
    for (int n = 2; n <= HARM_ORDERS; ++n) squares += order_amps(r, n) * order_amps(r, n);
    return 100.0 * std::sqrt(squares) / h1;
}

namespace {

// The THD of the last record of a phase: the live value the window showed as the run ended.
std::optional<double> last_record_thd(const HarmTestRecord& test, int phase) {
    const int phases = harm_phase_count(g_test_kind);
    const int last_window = static_cast<int>(test.records.size() / static_cast<std::size_t>(phases)) - 1;
    const std::optional<HarmonicSample> last = harm_record_at(test, phases, last_window, phase);
    if (!last) return std::nullopt;
    return harm_thd_percent(*last);
}

}  // namespace

double harm_test_thd(const HarmTestRecord& test, int phase) {
    if (phase < 0 || phase >= HARM_PHASES) return 0.0;
    if (test.current_thd[phase] != 0.0) return test.current_thd[phase];
    return last_record_thd(test, phase).value_or(0.0);
}

void harm_take_whole_thds(HarmTestRecord& test) {
    for (int p = 0; p < HARM_PHASES; ++p) {
        const std::optional<double> whole = last_record_thd(test, p);
        if (whole && test.current_thd[p] != 0.0 && reply_rounds(test.current_thd[p], *whole)) test.current_thd[p] = *whole;
    }
}

void harm_write_thd(std::ostream& out, double percent) {
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    constexpr double SHOWN_AS_ZERO = 0.0005;  // below the last decimal: no "-0.000%"
    out << std::fixed << std::setprecision(THD_DECIMALS) << (std::fabs(percent) < SHOWN_AS_ZERO ? 0.0 : percent) << "%";
    out.flags(flags);
    out.precision(precision);
}

std::string harm_thd_text(double percent) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    harm_write_thd(out, percent);
    return out.str();
}

const char* harm_thd_number_format() {
    static const std::string format = "0." + std::string(THD_DECIMALS, '0') + "%";
    return format.c_str();
}

double harm_pohc_of_record(const HarmonicSample& r) {
    double squares = 0.0;
    for (int n = FIRST_POHC_ORDER; n <= LAST_POHC_ORDER; n += 2) squares += order_amps(r, n) * order_amps(r, n);
    return std::sqrt(squares);
}

double harm_thc_of_record_at(const HarmTestRecord& test, int index, double iref) {
    const std::optional<HarmonicSample> r = element(test, index);
    return r ? harm_thc_of_record(*r, iref) : 0.0;
}

double harm_pwhc_of_record_at(const HarmTestRecord& test, int index, double iref) {
    const std::optional<HarmonicSample> r = element(test, index);
    return r ? harm_pwhc_of_record(*r, iref) : 0.0;
}

double harm_pohc_of_record_at(const HarmTestRecord& test, int index) {
    const std::optional<HarmonicSample> r = element(test, index);
    return r ? harm_pohc_of_record(*r) : 0.0;
}

double harm_thd_ratio_at(const HarmTestRecord& test, int index) {
    const std::optional<HarmonicSample> r = element(test, index);
    return r ? harm_thd_percent(*r) / 100.0 : 0.0;
}

double harm_mean_thc_of(const HarmTestRecord& test, int phase) { return thc_with_test_iref(test, phase, false); }
double harm_mean_pwhc_of(const HarmTestRecord& test, int phase) { return pwhc_with_test_iref(test, phase, false); }

double harm_max_thc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.thc_max; });
}
double harm_mean_thc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.mean(f.thc_total); });
}
double harm_max_pwhc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.pwhc_max; });
}
double harm_mean_pwhc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.mean(f.pwhc_total); });
}
double harm_max_pohc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.pohc_max; });
}
double harm_mean_pohc_of_test(int n, int phase) {
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.mean(f.pohc_total); });
}
double harm_pohc_limit_of_test(int n, int phase) {
    if (phase < 0 || phase >= HARM_PHASES) return -1.0;
    return of_stored_test(n, phase, [](const TestFigures& f) { return f.pohc_limit; });
}

double harm_pohc_limit_of(const HarmonicSample& limit) { return harm_pohc_of_record(limit); }

// Mean over every record of every test, each THC taken against its own test's Iref, so the
// "Average THC" the reports print is a true mean of the series.
double harm_mean_thc_all_tests(int phase) {
    if (!harm_stored_tests_readable()) return 0.0;
    SeriesFigures scratch;
    const SeriesFigures& s = series_figures(phase, scratch);
    return s.thc_records == 0 ? 0.0 : s.thc_total / static_cast<double>(s.thc_records);
}

double harm_max_thd_all_tests(int phase) {
    if (!harm_stored_tests_readable()) return 0.0;
    SeriesFigures scratch;
    return series_figures(phase, scratch).thd_max;
}

int harm_average_spectrum_all(HarmonicSample& out, int phase) {
    std::fill(std::begin(out.values), std::end(out.values), 0.0);
    if (!harm_stored_tests_readable()) return 0;
    SeriesFigures scratch;
    const SeriesFigures& s = series_figures(phase, scratch);
    std::copy(std::begin(s.average.values), std::end(s.average.values), std::begin(out.values));
    return s.average_count;
}

void harm_max_spectrum_all(HarmonicSample& out, int phase, double* power_factor_out) {
    std::fill(std::begin(out.values), std::end(out.values), 0.0);
    if (!harm_stored_tests_readable()) return;
    SeriesFigures scratch;
    const SeriesFigures& s = series_figures(phase, scratch);
    std::copy(std::begin(s.maximum.values), std::end(s.maximum.values), std::begin(out.values));
    if (power_factor_out && s.power_factor_found) *power_factor_out = s.power_factor_at_maximum;
}

double harm_min_record_value(const HarmTestRecord& test, int first, int last, int value) {
    if (test.records.empty() || value < 0 || value >= HARM_VALUE_COUNT) return 0.0;
    const int step = harm_record_phase_count();
    double least = 0.0;
    bool any = false;
    for (int i = std::max(first, 0); i <= last; i += step) {
        const std::optional<HarmonicSample> r = element(test, i);
        if (!r) break;
        least = any ? std::min(least, r->values[value]) : r->values[value];
        any = true;
    }
    return least;
}

double harm_phase_summary_mean(const HarmTestRecord& test, int phase) {
    return harm_average(test, phase, HV_VOLTAGE_CREST);
}

bool harm_crest_factor_ok(double crest_factor) {
    const int cls = g_harmonics_settings.Class;
    if (kind_is_above_16a(g_test_kind) || cls == HARM_CLASS_A || cls == HARM_CLASS_B || cls == HARM_CLASS_A_600W)
        return true;
    return crest_factor >= CREST_FACTOR_MIN && crest_factor <= CREST_FACTOR_MAX;
}

bool harm_dut_detected(const HarmonicSample& r, bool override_set) {
    if (override_set) return true;
    const double h1 = order_amps(r, 1);
    for (int n = 2; n <= HARM_ORDERS; ++n)
        if (order_amps(r, n) > h1) return false;
    return true;
}
