// Whether a phase of a harmonics test is judged at all, and the words that say why not: the one
// rule the window's verdict box and results panel, the reports and the text export follow.
#pragma once

#include <string>

#include "testrun/harm_summary.h"
#include "testrun/harm_test_record.h"
#include "testrun/harm_verdicts.h"

// Why a phase is not judged; its verdict line gives the first that holds.
enum class HarmUnjudged {
    none,
    no_supply,    // no reading of the phase was taken with a supply on
    invalid_dut,  // the engineer ran on though the equipment under test was not detected
    below_75w,    // no limits are specified for equipment of 75 W or less, lighting aside
};

struct HarmJudgement {
    bool no_supply = false;
    bool invalid_dut = false;
    bool below_75w = false;
    HarmUnjudged why() const;
    // The orders' limits and statuses mean nothing: shown as "N/A" rather than judged.
    bool limits_void() const { return no_supply || below_75w; }
};
// A phase of one test, as the window shows it.
HarmJudgement harm_test_judgement(const HarmTestRecord& test, int phase);
// A phase over the stored tests a report holds: without supply when any of its tests measured
// none, below 75 W by the largest power of the series (measured_watts). Walks every test: the last
// is held after.
HarmJudgement harm_series_judgement(HarmPrivateTests& stored, int tests, int phase, double measured_watts);

// The verdict line of a phase that is not judged; always in the undecided tone.
HarmReportVerdict harm_unjudged_verdict(HarmUnjudged why, int phase);
// The same in the few words a results tile holds, and the tile's hint.
const char* harm_unjudged_tile_words(HarmUnjudged why);
std::string harm_unjudged_hint(HarmUnjudged why);
// What a report notes under the verdict of a phase measured without supply.
extern const char* const HARM_NO_SUPPLY_NOTE;
// An order's status as the window's tables and the text export give it: none measured without
// supply is judged, and a result (not a source result) below 75 W is marked not applicable.
std::string harm_order_status_words(const HarmJudgement& judgement, bool source, const char* status);
