// The rule that decides whether a harmonics phase is judged, and its words.
#include "testrun/harm_judgement.h"

#include "app/ui_text.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_run.h"
#include "testrun/supply_rule.h"
#include "wizard/test_settings.h"

const char* const HARM_NO_SUPPLY_NOTE =
    "Not judged: no supply was measured. No reading of this phase reached a tenth of the nominal voltage, so the "
    "currents recorded are not those of the equipment under test. Check that the AC source's output is on.";

namespace {

constexpr double LOW_POWER_WATTS = 75.0;
constexpr int SPECIFIED_LIMITS = 2;
constexpr double SPECIFIED_LOW = 0.9, SPECIFIED_HIGH = 1.1;
constexpr int UI_TEXT_INVALID_DUT = 1678;
constexpr int UI_TEXT_BELOW_75W = 1680;
constexpr char NOT_APPLICABLE_MARK[] = "N/A - ";
constexpr char NO_SUPPLY_STATUS[] = "N/A - NO SUPPLY";

// What the rule reads of a phase: whether it took readings, its largest rms voltage (a magnitude)
// and its largest active power.
struct HarmPhasePeaks {
    bool measured = false;
    double vrms = 0.0;
    double watts = 0.0;
};

bool unsupplied(const HarmPhasePeaks& peaks) { return peaks.measured && !supply_volts_measured(peaks.vrms); }

HarmPhasePeaks harm_test_peaks(const HarmTestRecord& test, int phase) {
    HarmPhasePeaks peaks;
    if (phase < 0 || phase >= HARM_PHASES || test.record_count <= 0) return peaks;
    peaks.measured = true;
    peaks.vrms = test.maximum[phase].values[HV_VOLTAGE_RMS];
    peaks.watts = test.maximum[phase].values[HV_ACTIVE_POWER];
    return peaks;
}

// The power the 75 W rule compares: the measured maximum, or the specified power under specified
// limits when within 10 % of it, or the specified power of a Class D fridge.
double harm_rule_power(double measured_watts) {
    const HarmonicsSettings& s = g_harmonics_settings;
    if (s.Mode == SPECIFIED_LIMITS && s.Watts >= SPECIFIED_LOW * measured_watts &&
        s.Watts <= SPECIFIED_HIGH * measured_watts)
        return s.Watts;
    if (s.Class == HARM_CLASS_D_FRIDGE) return s.Watts;
    return measured_watts;
}

bool harm_power_below_75w(double measured_watts) {
    return harm_rule_power(measured_watts) < LOW_POWER_WATTS && !harm_class_is_lighting(g_harmonics_settings.Class);
}

}  // namespace

HarmUnjudged HarmJudgement::why() const {
    if (no_supply) return HarmUnjudged::no_supply;
    if (invalid_dut) return HarmUnjudged::invalid_dut;
    if (below_75w) return HarmUnjudged::below_75w;
    return HarmUnjudged::none;
}

HarmJudgement harm_test_judgement(const HarmTestRecord& test, int phase) {
    const HarmPhasePeaks peaks = harm_test_peaks(test, phase);
    HarmJudgement j;
    j.no_supply = unsupplied(peaks);
    j.invalid_dut = g_harm_dut_override;
    j.below_75w = harm_power_below_75w(peaks.watts);
    return j;
}

HarmJudgement harm_series_judgement(HarmPrivateTests& stored, int tests, int phase, double measured_watts) {
    HarmJudgement j;
    // Every test is walked, so the last is held after, as the reports' pages expect.
    for (int n = 1; n <= tests; ++n) j.no_supply = unsupplied(harm_test_peaks(stored.load(n), phase)) || j.no_supply;
    j.invalid_dut = g_harm_dut_override;
    j.below_75w = harm_power_below_75w(measured_watts);
    return j;
}

HarmReportVerdict harm_unjudged_verdict(HarmUnjudged why, int phase) {
    HarmReportVerdict v;
    v.tone = HarmVerdictTone::undecided;
    switch (why) {
    case HarmUnjudged::no_supply: v.text = "Phase " + std::to_string(phase + 1) + ": NO SUPPLY MEASURED"; break;
    case HarmUnjudged::invalid_dut: v.text = g_ui_text[UI_TEXT_INVALID_DUT]; break;
    case HarmUnjudged::below_75w: v.text = g_ui_text[UI_TEXT_BELOW_75W]; break;
    case HarmUnjudged::none: break;
    }
    return v;
}

const char* harm_unjudged_tile_words(HarmUnjudged why) {
    switch (why) {
    case HarmUnjudged::no_supply: return "NO SUPPLY";
    case HarmUnjudged::invalid_dut: return "INVALID DUT";
    case HarmUnjudged::below_75w: return "N/A < 75W";
    case HarmUnjudged::none: break;
    }
    return "";
}

std::string harm_unjudged_hint(HarmUnjudged why) {
    switch (why) {
    case HarmUnjudged::no_supply: return "Harmonics - Not judged: no supply is measured";
    case HarmUnjudged::invalid_dut:
        return std::string(g_ui_text[UI_TEXT_INVALID_DUT]) +
               ": the equipment under test was not detected and the test was run regardless";
    case HarmUnjudged::below_75w:
        return std::string(g_ui_text[UI_TEXT_BELOW_75W]) +
               ": no harmonic current limits are specified for equipment with a rated power of 75W or less";
    case HarmUnjudged::none: break;
    }
    return "";
}

std::string harm_order_status_words(const HarmJudgement& judgement, bool source, const char* status) {
    if (judgement.no_supply) return NO_SUPPLY_STATUS;
    if (!source && judgement.below_75w) return NOT_APPLICABLE_MARK + std::string(status);
    return status;
}
