// The rule that decides whether a harmonics phase is judged, and its words.
#include "testrun/harm_judgement.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "app/ui_text.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_run.h"
#include "testrun/harm_test_length.h"
#include "wizard/test_settings.h"

namespace {

// Decides whether a harmonics result can be judged and words the reason when it cannot.
// harm_test_judgement handles one phase of one test and harm_series_judgement a set of test facts;
// both gather supply, equipment and power findings side by side. HarmJudgement::why then ranks
// these into one reason, which the verdict, tile and hint functions turn into text. The harmonics
// settings and the equipment override are read when a judgement is made, so changing them changes
// later answers for the same test.
constexpr double LOW_POWER_WATTS = 75.0;
constexpr int SPECIFIED_LIMITS = 2;
constexpr double SPECIFIED_LOW = 0.9, SPECIFIED_HIGH = 1.1;
// Index into g_ui_text, like the one below, so these two wordings come from the text table and not
// from this code.
constexpr int UI_TEXT_INVALID_DUT = 1678;
constexpr int UI_TEXT_BELOW_75W = 1680;
constexpr char NOT_APPLICABLE_MARK[] = "N/A - ";
constexpr char NO_SUPPLY_STATUS[] = "N/A - NO SUPPLY";
constexpr char SUPPLY_LOST_STATUS[] = "N/A - SUPPLY LOST";

// The power the 75 W rule compares: the measured maximum, or the specified power under specified
// limits when within 10 % of it, or the specified power of a Class D fridge.
double harm_rule_power(double measured_watts) {
    const HarmonicsSettings& s = g_harmonics_settings;
    // At 80 W measured, 74 W specified lies between 72 and 88 and is used; 60 W is not, and the
    // rule goes on to the class.
    if (s.Mode == SPECIFIED_LIMITS && s.Watts >= SPECIFIED_LOW * measured_watts &&
        s.Watts <= SPECIFIED_HIGH * measured_watts)
        return s.Watts;
    if (s.Class == HARM_CLASS_D_FRIDGE) return s.Watts;
    return measured_watts;
}

// Equipment of 75 W or less has no limits, lighting aside.
bool harm_power_below_75w(double measured_watts) {
    // The bound is inclusive, so exactly 75 W counts as below. Because the specified power can
    // replace the measured one, 78 W measured with 74 W specified also falls under the rule.
    return harm_rule_power(measured_watts) <= LOW_POWER_WATTS && !harm_class_is_lighting(g_harmonics_settings.Class);
}

std::string length_text(std::uint64_t ms) {
    std::ostringstream out;
    harm_write_length(out, ms);
    return out.str();
}

// "of the test", or "of test 2" in a series.
std::string of_the_test(int number) {
    // Number 0 stands for a test that is not part of a series.
    return number > 0 ? "of test " + std::to_string(number) : "of the test";
}

// What happened to the supply, in a clause: "the supply was lost after 27.000 s of the test".
std::string supply_clause(const HarmSupplyEvent& e, int number) {
    switch (e.fault) {
    case HarmSupplyFault::never: return number > 0 ? "no supply was measured in test " + std::to_string(number)
                                                   : "no supply was measured";
    case HarmSupplyFault::late:
        return "no supply was measured for the first " + length_text(e.at_ms) + " " + of_the_test(number);
    case HarmSupplyFault::lost: return "the supply was lost after " + length_text(e.at_ms) + " " + of_the_test(number);
    case HarmSupplyFault::none: break;
    }
    // No fault gives an empty clause, which harm_supply_event_text checks for before touching its
    // first letter.
    return "";
}

}  // namespace

HarmUnjudged HarmJudgement::why() const {
    // Supply comes first because the other findings mean little without it: a dead supply also
    // measures about 0 W, and would otherwise be explained as equipment below 75 W.
    if (no_supply) {
        switch (supply.fault) {
        case HarmSupplyFault::late: return HarmUnjudged::supply_late;
        case HarmSupplyFault::lost: return HarmUnjudged::supply_lost;
        // Covers a supply that was not there at any time.
        default: return HarmUnjudged::no_supply;
        }
    }
    if (invalid_dut) return HarmUnjudged::invalid_dut;
    if (below_75w) return HarmUnjudged::below_75w;
    return HarmUnjudged::none;
}

HarmTestFacts harm_test_facts(const HarmTestRecord& test, int number, int phase) {
    HarmTestFacts f;
    f.number = number;
    // A phase out of range returns just the test number, with the other facts at their defaults,
    // and the record's arrays are not indexed.
    if (phase < 0 || phase >= HARM_PHASES) return f;
    f.supply = harm_supply_event(test, phase);
    f.peak_watts = test.maximum[phase].values[HV_ACTIVE_POWER];
    f.word = harm_phase_verdict_flags(test, phase);
    f.source_word = harm_source_flags_or(test, phase);
    f.source_failed = harm_source_failed(test, phase);
    return f;
}

HarmJudgement harm_test_judgement(const HarmTestRecord& test, int phase) {
    HarmJudgement j;
    if (phase >= 0 && phase < HARM_PHASES) {
        j.supply = harm_supply_event(test, phase);
        // A late or lost supply counts as well as one that was absent throughout.
        j.no_supply = j.supply.fault != HarmSupplyFault::none;
        j.below_75w = harm_power_below_75w(test.maximum[phase].values[HV_ACTIVE_POWER]);
    } else {
        // Without a valid phase there is no maximum to read, so 0 W is used. Outside lighting that
        // counts as below 75 W, unless a fridge's specified power is higher.
        j.below_75w = harm_power_below_75w(0.0);
    }
    // The override is one flag for the whole run, so it applies whatever the phase.
    j.invalid_dut = g_harm_dut_override;
    return j;
}

HarmJudgement harm_series_judgement(const std::vector<HarmTestFacts>& tests, double measured_watts) {
    HarmJudgement j;
    // One test with a supply fault leaves the whole series unjudged, and the first in the list is
    // the one named. If test 2 lost its supply and test 3 had none, the words speak of test 2.
    const auto first = std::find_if(tests.begin(), tests.end(),
                                    [](const HarmTestFacts& f) { return f.supply.fault != HarmSupplyFault::none; });
    if (first != tests.end()) {
        j.no_supply = true;
        j.supply = first->supply;
        // 0 for a lone test makes the clauses say "of the test" instead of giving a number.
        j.supply_test = tests.size() > 1 ? first->number : 0;
    }
    j.invalid_dut = g_harm_dut_override;
    j.below_75w = harm_power_below_75w(measured_watts);
    return j;
}

HarmReportVerdict harm_unjudged_verdict(HarmUnjudged why, int phase) {
    HarmReportVerdict v;
    v.tone = HarmVerdictTone::undecided;
    // Phases count from 0 in the code and from 1 in the text. The equipment and 75 W verdicts
    // replace this head and so name no phase.
    const std::string head = "Phase " + std::to_string(phase + 1) + ": ";
    switch (why) {
    case HarmUnjudged::no_supply: v.text = head + "NO SUPPLY MEASURED"; break;
    case HarmUnjudged::supply_late: v.text = head + "NO SUPPLY AT START"; break;
    case HarmUnjudged::supply_lost: v.text = head + "SUPPLY LOST"; break;
    case HarmUnjudged::invalid_dut: v.text = g_ui_text[UI_TEXT_INVALID_DUT]; break;
    case HarmUnjudged::below_75w: v.text = g_ui_text[UI_TEXT_BELOW_75W]; break;
    // The text stays empty, but the tone is still undecided, so ask for a verdict only when there
    // is a reason.
    case HarmUnjudged::none: break;
    }
    return v;
}

const char* harm_unjudged_tile_words(HarmUnjudged why) {
    switch (why) {
    case HarmUnjudged::no_supply:
    // A tile has the same words for a late supply as for none; the hint tells the two apart.
    case HarmUnjudged::supply_late: return "NO SUPPLY";
    case HarmUnjudged::supply_lost: return "SUPPLY LOST";
    case HarmUnjudged::invalid_dut: return "INVALID DUT";
    case HarmUnjudged::below_75w: return "N/A < 75W";
    case HarmUnjudged::none: break;
    }
    return "";
}

std::string harm_unjudged_hint(const HarmJudgement& judgement, const char* what) {
    const HarmUnjudged why = judgement.why();
    switch (why) {
    case HarmUnjudged::no_supply:
        // Only a lone test gets this fixed sentence; in a series the case falls through so that
        // the clause can name the test.
        if (judgement.supply_test == 0) return std::string(what) + " - Not judged: no supply is measured";
        [[fallthrough]];
    case HarmUnjudged::supply_late:
    case HarmUnjudged::supply_lost:
        return std::string(what) + " - Not judged: " + supply_clause(judgement.supply, judgement.supply_test);
    case HarmUnjudged::invalid_dut:
        // The equipment and power hints speak for the whole test, so the caller's subject is left
        // out.
        return std::string(g_ui_text[UI_TEXT_INVALID_DUT]) +
               ": the equipment under test was not detected and the test was run regardless";
    case HarmUnjudged::below_75w:
        return std::string(g_ui_text[UI_TEXT_BELOW_75W]) +
               ": no harmonic current limits are specified for equipment with a rated power of 75W or less";
    case HarmUnjudged::none: break;
    }
    return "";
}

std::string harm_supply_note(const HarmJudgement& judgement) {
    // Empty when the supply was there, even if the phase goes unjudged for another reason.
    if (!judgement.no_supply) return "";
    // Two lines under a report's verdict: the page has no room for a third.
    const std::string head = "Not judged: " + supply_clause(judgement.supply, judgement.supply_test);
    switch (judgement.supply.fault) {
    case HarmSupplyFault::late:
        return head + ", so not all currents recorded are the equipment's. Switch the AC source's output on before "
                      "the test starts.";
    case HarmSupplyFault::lost:
        return head + ": a reading fell below a tenth of the nominal voltage, so not all currents are the "
                      "equipment's. Check the AC source's output.";
    default:
        return head + ". No reading reached a tenth of the nominal voltage, so the currents recorded are not the "
                      "equipment's. Check that the AC source's output is on.";
    }
}

std::string harm_supply_event_text(const HarmSupplyEvent& event) {
    std::string clause = supply_clause(event, 0);
    // The cast to unsigned char is needed because toupper is undefined for negative character
    // values.
    if (!clause.empty()) clause[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(clause[0])));
    return clause;
}

const char* harm_unsupplied_status_words(const HarmJudgement& judgement) {
    // Does not look at no_supply: without a supply fault it would still answer "NO SUPPLY", so
    // callers must check first, as harm_order_status_words does.
    return judgement.supply.fault == HarmSupplyFault::lost ? SUPPLY_LOST_STATUS : NO_SUPPLY_STATUS;
}

std::string harm_order_status_words(const HarmJudgement& judgement, bool source, const char* status) {
    if (judgement.no_supply) return harm_unsupplied_status_words(judgement);
    // The 75 W rule concerns the equipment, so source rows keep their status, while a supply fault
    // above replaces both. An equipment status "PASS" becomes "N/A - PASS".
    if (!source && judgement.below_75w) return NOT_APPLICABLE_MARK + std::string(status);
    return status;
}
