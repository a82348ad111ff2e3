// How the supply held through a harmonics test: whether every window of a phase was measured
// with a supply on, and where it was missing. A test is judged only on a supply it had throughout.
#pragma once

#include <cstdint>

#include "testrun/harm_test_record.h"

enum class HarmSupplyFault {
    none,   // every window had a supply (or none was taken)
    never,  // no window had one
    late,   // the first windows had none: the supply came after the test began
    lost,   // a window without one followed windows with one
};

struct HarmSupplyHistory {
    int windows = 0;         // windows of the phase looked at
    int first_without = -1;  // the first window without a supply
    int first_with = -1;     // the first window with one
    int lost_at = -1;        // the first window without one that followed one with it
    HarmSupplyFault fault() const;
};

// Walks the phase's windows once; a thread asking again about the same records (a test still
// taking them in) folds in only the windows that came since.
HarmSupplyHistory harm_supply_history(const HarmTestRecord& test, int phase);

// The fault of one phase and the test time it names: for a supply that came late, how long the
// test ran without it; for one that was lost, how long it ran with it first.
struct HarmSupplyEvent {
    HarmSupplyFault fault = HarmSupplyFault::none;
    std::uint64_t at_ms = 0;
};
HarmSupplyEvent harm_supply_event(const HarmTestRecord& test, int phase);
