// Status words, phase and source verdicts and verdict texts of harmonics tests.
#include "testrun/harm_verdicts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/float_convert.h"
#include "app/ui_text.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_summary.h"
#include "testrun/harm_test_length.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

int g_harm_phase_verdicts[HARM_PHASES] = {};
int g_harm_source_verdicts[HARM_PHASES] = {};

namespace {

constexpr int INVALID_STATUS_BITS = 0x20 | 0x40 | 0x80;
constexpr double PEAK_FACTOR = 1.5;         // a maximum above 1.5 x the limit fails
constexpr double POHC_AVERAGE_FACTOR = 1.5; // the POHC exception lets averages reach 1.5 x the limit
constexpr int FIRST_POHC_ORDER = 21;
constexpr int LAST_POHC_ORDER = 39;
constexpr int VERIFY_SOURCE_ON = 2;

constexpr int UI_TEXT_STL_SHORT = 925;
constexpr int UI_TEXT_POHC_SHORT = 926;
constexpr int UI_TEXT_STL_LONG = 935;
constexpr int UI_TEXT_POHC_LONG = 936;

int status_of(double stored) { return clamp_to<int>(stored); }

bool class_is_a(int cls) { return cls == HARM_CLASS_A || cls == HARM_CLASS_A_600W; }

constexpr char NO_WAVEFORM_WORDS[] = "WAVEFORM NOT CHECKED";

HarmWaveformReader g_waveform_reader = nullptr;

// A fault is named before an early stop: a faulted run ends early anyway.
const char* cut_short_word(int verdict) {
    return (verdict & HARM_VERDICT_INTERRUPTED) ? "INTERRUPTED" : "INCOMPLETE";
}

// What a verdict notes after its words, " (INCOMPLETE, WAVEFORM NOT CHECKED)"; empty when nothing.
std::string verdict_notes(int verdict) {
    std::string notes;
    if (verdict & HARM_VERDICT_CUT_SHORT) notes = cut_short_word(verdict);
    if (verdict & HARM_VERDICT_NO_WAVEFORM) notes += std::string(notes.empty() ? "" : ", ") + NO_WAVEFORM_WORDS;
    return notes.empty() ? notes : " (" + notes + ")";
}

}  // namespace

int harm_verdict_phase_count() {
    if (kind_is_three_phase(g_test_kind)) return 3;
    if (kind_is_two_phase(g_test_kind)) return 2;
    return 1;
}

bool harm_order_failed(int status) {
    if (!(status & HARM_STATUS_EVALUATED)) return false;
    if (status & (HARM_STATUS_MAX_OVER | HARM_STATUS_AVG_OVER)) return true;
    if (kind_is_above_16a(g_test_kind) && (status & (HARM_VERDICT_THC | HARM_VERDICT_PWHC))) return true;
    if (kind_is_harmonics_2018_or_later(g_test_kind) && (status & HARM_VERDICT_THD)) return true;
    return false;
}

bool harm_flag_over(int word) {
    return (word & HARM_STATUS_EVALUATED) && (word & HARM_STATUS_MAX_OVER);
}

bool harm_status_invalid(int status) { return (status & INVALID_STATUS_BITS) != 0; }

bool harm_phase_has_failed_order(const HarmTestRecord& test, int phase) {
    if (phase < 0 || phase >= HARM_PHASES) return false;
    for (int i = 0; i < HARM_ORDERS; ++i)
        if (harm_order_failed(status_of(test.results[phase][i][HR_STATUS]))) return true;
    return false;
}

int harm_phase_verdict_flags(const HarmTestRecord& test, int phase) {
    if (phase < 0 || phase >= HARM_PHASES) return HARM_STATUS_EVALUATED;
    int w = HARM_STATUS_EVALUATED;
    for (int i = 0; i < HARM_ORDERS; ++i) w |= status_of(test.results[phase][i][HR_STATUS]);
    const HarmonicsSettings& s = g_harmonics_settings;
    if (kind_is_above_16a(g_test_kind)) {
        // A limit of 0 is no limit: settings without a table row judge nothing.
        const double thc_limit = harm_3_12_phase_limit(test, phase, IEC312_SEL_THC);
        const double pwhc_limit = harm_3_12_phase_limit(test, phase, IEC312_SEL_PWHC);
        if (thc_limit > 0.0 && harm_mean_thc_of(test, phase) > thc_limit) w |= HARM_VERDICT_THC | HARM_STATUS_EVALUATED;
        if (pwhc_limit > 0.0 && harm_mean_pwhc_of(test, phase) > pwhc_limit) w |= HARM_VERDICT_PWHC | HARM_STATUS_EVALUATED;
    }
    if (s.Class == HARM_CLASS_C_THD && static_cast<std::size_t>(phase) < test.records.size() &&
        harm_thd_percent(test.records[static_cast<std::size_t>(phase)]) > HARM_THD_LIMIT_PERCENT)
        w |= HARM_VERDICT_THD | HARM_STATUS_EVALUATED;
    return harm_shown_status(test, w);
}

int harm_shown_status(const HarmTestRecord& test, int status) {
    if (test.interrupted) return status | HARM_VERDICT_INTERRUPTED;
    return harm_test_ended_early(test) ? status | HARM_VERDICT_INCOMPLETE : status;
}

int harm_phase_verdict_ex(int phase) { return harm_phase_verdict_flags(*g_current_test, phase); }

int harm_source_flags_or(const HarmTestRecord& test, int phase) {
    if (phase < 0 || phase >= HARM_PHASES) return 0;
    int w = 0;
    for (int i = 0; i < HARM_ORDERS; ++i) w |= status_of(test.source_results[phase][i][HR_STATUS]);
    return w;
}

HarmWaveformReader harm_set_waveform_reader(HarmWaveformReader reader) { return std::exchange(g_waveform_reader, reader); }

int harm_waveform_verdict_bits(int phase) {
    constexpr int CHECKED_PHASE = 0;
    if (phase != CHECKED_PHASE) return 0;
    switch (g_waveform_reader ? g_waveform_reader(phase) : HarmWaveformCheck::not_run) {
    case HarmWaveformCheck::passed: return 0;
    case HarmWaveformCheck::failed: return HARM_VERDICT_WAVEFORM;
    case HarmWaveformCheck::not_run: break;
    }
    return g_harmonics_settings.Class == HARM_CLASS_C_WAVEFORM ? HARM_VERDICT_NO_WAVEFORM : 0;
}

bool harm_source_verified() { return g_harmonics_settings.VerifySource >= VERIFY_SOURCE_ON; }

bool harm_source_failed(const HarmTestRecord& test, int phase) {
    if (!harm_source_verified()) return false;
    if (phase < 0 || phase >= HARM_PHASES) return false;
    for (int i = 0; i < HARM_ORDERS; ++i)
        if (harm_flag_over(status_of(test.source_results[phase][i][HR_STATUS]))) return true;
    const int cls = g_harmonics_settings.Class;
    if (cls == HARM_CLASS_A || cls == HARM_CLASS_B || cls == HARM_CLASS_A_600W) return false;
    return !harm_crest_factor_ok(harm_phase_summary_mean(test, phase));
}

void harm_phase_verdicts_update() {
    const int phases = harm_verdict_phase_count();
    for (int p = 0; p < phases; ++p) {
        g_harm_phase_verdicts[p] = harm_phase_verdict_ex(p);
        g_harm_source_verdicts[p] = harm_source_flags_or(*g_current_test, p);
        if (harm_source_failed(*g_current_test, p) && !harm_flag_over(g_harm_source_verdicts[p]))
            g_harm_source_verdicts[p] = HARM_SOURCE_FAILED_VCF;
    }
}

bool harm_pohc_allowance_applies(const HarmTestRecord& test, int phase, int n, double average, double limit) {
    if (phase < 0 || phase >= HARM_PHASES) return false;
    if (kind_is_above_16a(g_test_kind) || !class_is_a(g_harmonics_settings.Class)) return false;
    if (n < FIRST_POHC_ORDER || n > LAST_POHC_ORDER || n % 2 == 0) return false;
    if (limit == 0.0 || average > POHC_AVERAGE_FACTOR * limit) return false;
    return harm_pohc_limit_of(test.limit[phase]) > harm_pohc_average(test.sum[phase], test.sum_count[phase]);
}

void harm_order_own_result(const HarmTestRecord& test, int phase, int n, double out[4]) {
    out[HR_STATUS] = out[HR_MAXIMUM] = out[HR_AVERAGE] = out[HR_LIMIT] = 0.0;
    if (phase < 0 || phase >= HARM_PHASES || n < 1 || n > HARM_ORDERS) return;
    const int v = harm_order_value(n);
    const double average = harm_average(test, phase, v);
    const double maximum = test.maximum[phase].values[v];
    const double limit = n == 1 ? 0.0 : test.limit[phase].values[v];
    out[HR_MAXIMUM] = maximum;
    out[HR_AVERAGE] = average;
    out[HR_LIMIT] = limit;
    if (limit == 0.0) return;
    int status = HARM_STATUS_EVALUATED;
    if (maximum > PEAK_FACTOR * limit) status |= HARM_STATUS_MAX_OVER;
    if (average > limit)
        status |= harm_pohc_allowance_applies(test, phase, n, average, limit) ? HARM_STATUS_POHC : HARM_STATUS_AVG_OVER;
    out[HR_STATUS] = status;
}

void harm_phase_own_results(HarmTestRecord& test, int phase) {
    if (phase < 0 || phase >= HARM_PHASES) return;
    for (int n = 1; n <= HARM_ORDERS; ++n) harm_order_own_result(test, phase, n, test.results[phase][n - 1]);
}

char* harm_verdict_text(int verdict, const int* source_word, const std::uint8_t* waveform_pass, char* out, int phase,
                        bool short_words) {
    std::string text;
    if (phase != -1) {
        char head[32];
        std::snprintf(head, sizeof head, "Phase %d: ", phase + 1);
        text = head;
    }
    const bool source_given = source_word != nullptr;
    const bool source_vcf = source_given && *source_word == HARM_SOURCE_FAILED_VCF;
    const bool source_over = source_given && !source_vcf && (*source_word & HARM_STATUS_MAX_OVER);
    const bool waveform_failed = (waveform_pass != nullptr && *waveform_pass == 0) || (verdict & HARM_VERDICT_WAVEFORM);
    constexpr int failing = HARM_STATUS_MAX_OVER | HARM_STATUS_AVG_OVER | HARM_VERDICT_THC | HARM_VERDICT_PWHC | HARM_VERDICT_THD;

    if ((verdict & failing) || source_over || source_vcf || waveform_failed) {
        text += "FAIL - ";
        bool first = true;
        auto add = [&](const char* word) {
            if (!first) text += " & ";
            text += word;
            first = false;
        };
        if (verdict & HARM_STATUS_AVG_OVER) add("AVG");
        if (verdict & HARM_STATUS_MAX_OVER) add("PEAK");
        if (verdict & HARM_VERDICT_THC) add("THC");
        if (verdict & HARM_VERDICT_PWHC) add("PWHC");
        // Only the first of these is named.
        if (verdict & HARM_VERDICT_THD) add("THD");
        else if (source_over) add("SOURCE");
        else if (source_vcf) add("SOURCE (VCF)");
        else if (waveform_failed) add("WAVEFORM");
        text += verdict_notes(verdict);
    } else if (verdict & HARM_VERDICT_CUT_SHORT) {
        text += cut_short_word(verdict) + verdict_notes(verdict & ~HARM_VERDICT_CUT_SHORT);
    } else if (verdict & HARM_VERDICT_NO_WAVEFORM) {
        text += NO_WAVEFORM_WORDS;
    } else {
        text += "PASS";
        const bool stl = verdict & HARM_STATUS_STL;
        const bool pohc = verdict & HARM_STATUS_POHC;
        if (stl || pohc) text += " - ";
        if (stl) text += g_ui_text[short_words ? UI_TEXT_STL_SHORT : UI_TEXT_STL_LONG];
        if (stl && pohc) text += " & \n";
        if (pohc) text += g_ui_text[short_words ? UI_TEXT_POHC_SHORT : UI_TEXT_POHC_LONG];
    }
    const std::size_t n = std::min<std::size_t>(text.size(), HARM_VERDICT_TEXT_SIZE - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return out;
}

std::string harm_report_verdict_text(int verdict, const int* source_word, const std::uint8_t* waveform_pass, int phase,
                                     std::size_t longest) {
    char out[HARM_VERDICT_TEXT_SIZE];
    harm_verdict_text(verdict, source_word, waveform_pass, out, phase, false);
    std::string text = out;
    // The notes stay whole after the words are cut short.
    std::string mark = verdict_notes(verdict);
    if (text.size() > mark.size() && text.compare(text.size() - mark.size(), mark.size(), mark) == 0)
        text.erase(text.size() - mark.size());
    else
        mark.clear();  // a text that is no failure carries its notes as its words
    text = text.substr(0, longest);
    const std::size_t first = text.find('&');
    const std::size_t second = first == std::string::npos ? first : text.find('&', first + 1);
    if (second != std::string::npos) text = text.substr(0, second) + "& MORE";
    return text + mark;
}

HarmReportVerdict harm_report_phase_verdict(int word, const int* source_word, bool source_passed, int phase,
                                            std::size_t longest) {
    if (!harm_order_failed(word) && source_passed && !(word & (HARM_VERDICT_WAVEFORM | HARM_VERDICT_UNDECIDED)))
        return {"Phase " + std::to_string(phase + 1) + ": PASS", HarmVerdictTone::pass};
    HarmReportVerdict v;
    v.text = harm_report_verdict_text(word, source_word, nullptr, phase, longest);
    // A test cut short, or without its waveform check, that failed nothing yet is no pass and no failure.
    v.tone = v.text.find("FAIL") == std::string::npos && (word & HARM_VERDICT_UNDECIDED) ? HarmVerdictTone::undecided
                                                                                        : HarmVerdictTone::fail;
    return v;
}
