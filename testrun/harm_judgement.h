// Whether a phase of a harmonics test is judged at all, and the words that say why not: the one
// rule the window's verdict box and results panel, the reports and the text export follow.
#pragma once

#include <string>
#include <vector>

#include "testrun/harm_summary.h"
#include "testrun/harm_supply.h"
#include "testrun/harm_test_record.h"
#include "testrun/harm_verdicts.h"

// Why a phase is not judged; its verdict line gives the first that holds.
enum class HarmUnjudged {
    none,
    no_supply,    // no reading of the phase was taken with a supply on
    supply_late,  // the first readings had none: the supply came after the test began
    supply_lost,  // the supply went away after the test had it
    invalid_dut,  // the engineer ran on though the equipment under test was not detected
    below_75w,    // no limits are specified for equipment of 75 W or less, lighting aside
};

// The reasons that name a supply that was not there throughout.
constexpr bool harm_unjudged_for_supply(HarmUnjudged why) {
    return why == HarmUnjudged::no_supply || why == HarmUnjudged::supply_late || why == HarmUnjudged::supply_lost;
}

struct HarmJudgement {
    // A reading of the phase was taken without a supply: what the equipment drew then is not its
    // own, so nothing of the phase is judged. The event is the first such test's, numbered in a
    // series (0 for a test judged on its own).
    bool no_supply = false;
    HarmSupplyEvent supply;
    int supply_test = 0;
    bool invalid_dut = false;
    bool below_75w = false;
    HarmUnjudged why() const;
    // The orders' limits and statuses mean nothing: shown as "N/A" rather than judged.
    bool limits_void() const { return no_supply || below_75w; }
};

// What decides a phase's verdict, taken once from one test of a series.
struct HarmTestFacts {
    int number = 0;
    HarmSupplyEvent supply;
    double peak_watts = 0.0;
    int word = 0;         // the phase's verdict word
    int source_word = 0;  // its source results' words ORed
    bool source_failed = false;
};
HarmTestFacts harm_test_facts(const HarmTestRecord& test, int number, int phase);

// A phase of one test, as the window shows it.
HarmJudgement harm_test_judgement(const HarmTestRecord& test, int phase);
// A phase over a series: without supply when any of its tests had none throughout (the first
// such test named), below 75 W by the largest power of the series (measured_watts).
HarmJudgement harm_series_judgement(const std::vector<HarmTestFacts>& tests, double measured_watts);

// The verdict line of a phase that is not judged; always in the undecided tone.
HarmReportVerdict harm_unjudged_verdict(HarmUnjudged why, int phase);
// The same in the few words a results tile holds, and the tile's hint (`what` heads it).
const char* harm_unjudged_tile_words(HarmUnjudged why);
std::string harm_unjudged_hint(const HarmJudgement& judgement, const char* what = "Harmonics");
// What a report notes under the verdict of a phase not judged for want of supply: which test,
// and when the supply came or went. Empty while the supply held.
std::string harm_supply_note(const HarmJudgement& judgement);
// The same said as it happens, to the engineer running the test.
std::string harm_supply_event_text(const HarmSupplyEvent& event);
// An order's status as every reader gives it: none measured without a supply throughout is
// judged, and a result (not a source result) below 75 W is marked not applicable.
std::string harm_order_status_words(const HarmJudgement& judgement, bool source, const char* status);
// The status words alone of an order of a test not judged for want of supply.
const char* harm_unsupplied_status_words(const HarmJudgement& judgement);
