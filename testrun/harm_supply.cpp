// The supply through a harmonics test's windows, by the one supply rule.
#include "testrun/harm_supply.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "testrun/harm_summary.h"
#include "testrun/supply_rule.h"

namespace {

// What a thread last worked out of a list of records: a run's test is asked about at every
// repaint while its windows come in, so only the new ones are walked.
struct Folded {
    std::uint64_t records = 0;  // the list's identity, 0 for none
    int phase = -1;
    int stride = 0;
    double threshold = 0.0;
    HarmSupplyHistory history;
};

constexpr std::size_t kFoldedKept = 8;  // the shown test, the live one and a report's, each phase
thread_local std::array<Folded, kFoldedKept> t_folded;
thread_local std::size_t t_next_slot = 0;

void fold_window(HarmSupplyHistory& h, double vrms) {
    const int k = h.windows++;
    if (supply_volts_measured(vrms)) {
        if (h.first_with < 0) h.first_with = k;
        return;
    }
    if (h.first_without < 0) h.first_without = k;
    if (h.lost_at < 0 && h.first_with >= 0) h.lost_at = k;
}

// A phase the records do not hold apart (the second phase of a two-phase kind) is told by its
// largest voltage alone.
HarmSupplyHistory from_maximum(const HarmTestRecord& test, int phase) {
    HarmSupplyHistory h;
    if (test.sum_count[phase] <= 0 && test.record_count <= 0) return h;
    fold_window(h, test.maximum[phase].values[HV_VOLTAGE_RMS]);
    return h;
}

Folded& slot_for(const HarmTestRecord& test, int phase, int stride, double threshold) {
    const std::uint64_t id = test.records.identity();
    for (Folded& f : t_folded)
        if (f.records == id && f.phase == phase && f.stride == stride && f.threshold == threshold) return f;
    Folded& f = t_folded[t_next_slot];
    t_next_slot = (t_next_slot + 1) % kFoldedKept;
    f = Folded{id, phase, stride, threshold, HarmSupplyHistory{}};
    return f;
}

}  // namespace

HarmSupplyFault HarmSupplyHistory::fault() const {
    if (first_without < 0) return HarmSupplyFault::none;
    if (first_with < 0) return HarmSupplyFault::never;
    return first_without == 0 ? HarmSupplyFault::late : HarmSupplyFault::lost;
}

HarmSupplyHistory harm_supply_history(const HarmTestRecord& test, int phase) {
    if (phase < 0 || phase >= HARM_PHASES) return {};
    const int stride = harm_record_phase_count();
    if (phase >= stride) return from_maximum(test, phase);
    const std::size_t held = test.records.size() / static_cast<std::size_t>(stride);
    const std::size_t windows = std::min(held, static_cast<std::size_t>(std::max(test.record_count, 0)));
    Folded& f = slot_for(test, phase, stride, supply_threshold_volts());
    // Fewer windows than were folded: the list was cut back, so it is walked afresh.
    if (static_cast<std::size_t>(f.history.windows) > windows) f.history = HarmSupplyHistory{};
    const std::size_t from = static_cast<std::size_t>(f.history.windows);
    test.records.for_each_value_strided(from * static_cast<std::size_t>(stride) + static_cast<std::size_t>(phase),
                                        static_cast<std::size_t>(stride), windows - from, HV_VOLTAGE_RMS,
                                        [&](std::size_t, double vrms) { fold_window(f.history, vrms); });
    return f.history;
}

namespace {

// The test time through window `window` of the phase: each record measured the window before its
// stamp, the first one's as long as the spacing of the first two. Fixed once the window is taken
// in, so the run and every reader after it name the same time.
std::uint64_t time_through(const HarmTestRecord& test, int phase, int window) {
    const std::size_t stride = static_cast<std::size_t>(harm_record_phase_count());
    const std::size_t p = static_cast<std::size_t>(phase);
    if (window < 0 || phase >= static_cast<int>(stride) || test.records.size() < 2 * stride) return 0;
    const std::size_t last = static_cast<std::size_t>(window) * stride + p;
    if (last >= test.records.size()) return 0;
    const std::uint64_t first = test.records[p].time_ms, second = test.records[stride + p].time_ms;
    const std::uint64_t through = test.records[last].time_ms;
    const std::uint64_t spacing = second > first ? second - first : 0;
    return (through > first ? through - first : 0) + spacing;
}

}  // namespace

HarmSupplyEvent harm_supply_event(const HarmTestRecord& test, int phase) {
    const HarmSupplyHistory h = harm_supply_history(test, phase);
    HarmSupplyEvent e;
    e.fault = h.fault();
    // Through the last window before the change.
    if (e.fault == HarmSupplyFault::late) e.at_ms = time_through(test, phase, h.first_with - 1);
    else if (e.fault == HarmSupplyFault::lost) e.at_ms = time_through(test, phase, h.lost_at - 1);
    return e;
}
