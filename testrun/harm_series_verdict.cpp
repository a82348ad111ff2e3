// One verdict line of a harmonics phase over its series, for the window and every report.
#include "testrun/harm_series_verdict.h"

#include <algorithm>
#include <map>
#include <optional>

#include "testrun/harm_run.h"
#include "testrun/repeatability.h"
#include "testrun/supply_rule.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

double series_watts(const std::vector<HarmTestFacts>& tests) {
    double watts = 0.0;
    for (const HarmTestFacts& f : tests) watts = std::max(watts, f.peak_watts);
    return watts;
}

// The judged line: every test's words ORed with the waveform check's, and the source's when it
// is judged.
void judge_line(const std::vector<HarmTestFacts>& tests, int phase, std::size_t longest, HarmSeriesVerdict& v) {
    v.word = harm_waveform_verdict_bits(phase);
    int source_word = 0;
    bool source_failed = false;
    for (const HarmTestFacts& f : tests) {
        v.word |= f.word;
        source_word |= f.source_word;
        source_failed = source_failed || f.source_failed;
    }
    const bool source = harm_source_verified();
    v.source_failed = source && source_failed;
    if (source_failed && !harm_flag_over(source_word)) source_word = HARM_SOURCE_FAILED_VCF;
    v.line = harm_report_phase_verdict(v.word, source ? &source_word : nullptr, !source_failed, phase, longest);
}

// The window's copy of each stored test's facts, with the write of its file they were read from.
struct KeptFacts {
    HarmCacheVersion version;
    double threshold = 0.0;
    std::optional<HarmTestFacts> phases[HARM_PHASES];
};
std::map<int, KeptFacts> g_kept_facts;

// What the window's last verdict of a phase was worked out from.
struct WindowVerdictKey {
    int phase = -1;
    std::vector<HarmCacheVersion> versions;
    double threshold = 0.0, repeat_limit = 0.0;
    int waveform = 0, kind = 0, cls = 0, mode = 0, verify = 0;
    double watts = 0.0;
    bool dut_override = false;
    bool operator==(const WindowVerdictKey&) const = default;
};
struct KeptVerdict {
    WindowVerdictKey key;
    HarmSeriesVerdict verdict;
};
std::optional<KeptVerdict> g_kept_verdicts[HARM_PHASES];

bool live_test_measuring() { return g_harm_run_state == HARM_RUNNING || g_harm_run_state == HARM_BETWEEN_PARTS; }

// The facts of the window's series: the stored tests' as kept, read afresh into `stored` where a
// file was written since; a test still being measured as it stands.
std::vector<HarmTestFacts> window_facts(HarmPrivateTests& stored, int phase) {
    std::vector<HarmTestFacts> facts;
    const double threshold = supply_threshold_volts();
    for (int n = 1; n <= g_harm_test_count; ++n) {
        if (n == g_harm_test_count && live_test_measuring()) {
            facts.push_back(harm_test_facts(g_harm_live_test, n, phase));
            continue;
        }
        const std::optional<HarmCacheVersion> version = harm_cache_version(n);
        auto kept = g_kept_facts.find(n);
        if (kept != g_kept_facts.end() && (!version || kept->second.version != *version || kept->second.threshold != threshold)) {
            g_kept_facts.erase(kept);
            kept = g_kept_facts.end();
        }
        if (kept != g_kept_facts.end() && kept->second.phases[phase]) {
            facts.push_back(*kept->second.phases[phase]);
            continue;
        }
        // The loaded test is at hand: only the phase asked for is worked out, from the test the
        // window shows (whose figures this thread has already). Another is read from its file, so
        // every phase is taken from it at once.
        const bool at_hand = stored.series().loaded_number == n;
        const HarmTestRecord& test = at_hand ? g_harm_loaded_test : stored.load(n);
        KeptFacts k = kept != g_kept_facts.end() ? kept->second : KeptFacts{};
        k.threshold = threshold;
        for (int p = 0; p < HARM_PHASES; ++p)
            if (p == phase || (!at_hand && !k.phases[p])) k.phases[p] = harm_test_facts(test, n, p);
        facts.push_back(*k.phases[phase]);
        // Kept only as read from its file: a file that could not be read is read again next time.
        if (version && (at_hand || stored.held == n)) {
            k.version = *version;
            g_kept_facts.insert_or_assign(n, k);
        }
    }
    return facts;
}

std::optional<WindowVerdictKey> window_key(int phase) {
    WindowVerdictKey key;
    key.phase = phase;
    for (int n = 1; n <= g_harm_test_count; ++n) {
        const std::optional<HarmCacheVersion> version = harm_cache_version(n);
        if (!version) return std::nullopt;  // a test with no file: nothing to keep
        key.versions.push_back(*version);
    }
    key.threshold = supply_threshold_volts();
    key.repeat_limit = g_repeatability_limit;
    key.waveform = harm_waveform_verdict_bits(phase);
    key.kind = g_test_kind;
    const HarmonicsSettings& s = g_harmonics_settings;
    key.cls = s.Class;
    key.mode = s.Mode;
    key.verify = s.VerifySource;
    key.watts = s.Watts;
    key.dut_override = g_harm_dut_override;
    return key;
}

}  // namespace

HarmSeriesVerdict harm_series_verdict(const std::vector<HarmTestFacts>& tests, int phase, std::size_t longest) {
    HarmSeriesVerdict v;
    v.judgement = harm_series_judgement(tests, series_watts(tests));
    v.repeat_judged = tests.size() > 1 && !v.judgement.no_supply;
    if (v.repeat_judged) v.repeat_failed = !harm_orders_zero_check(g_repeatability_extremes[phase], phase);
    if (v.judgement.why() != HarmUnjudged::none) {
        v.line = harm_unjudged_verdict(v.judgement.why(), phase);
        return v;
    }
    judge_line(tests, phase, longest, v);
    if (v.repeat_failed) v.line.text += " *";
    return v;
}

std::vector<HarmTestFacts> harm_series_facts(HarmPrivateTests& stored, int tests, int phase) {
    std::vector<HarmTestFacts> facts;
    for (int n = 1; n <= tests; ++n) facts.push_back(harm_test_facts(stored.load(n), n, phase));
    return facts;
}

HarmSeriesVerdict harm_window_series_verdict(int phase) {
    phase = std::clamp(phase, 0, HARM_PHASES - 1);
    if (live_test_measuring()) {
        // The live test changes with every window: worked out afresh. The stored tests are read
        // apart, so the shown test stays loaded.
        HarmPrivateTests apart;
        return harm_series_verdict(window_facts(apart, phase), phase, HARM_VERDICT_TEXT_SIZE);
    }
    std::optional<WindowVerdictKey> key = window_key(phase);
    std::optional<KeptVerdict>& kept = g_kept_verdicts[phase];
    if (key && kept && kept->key == *key) return kept->verdict;
    HarmPrivateTests apart;
    HarmSeriesVerdict verdict = harm_series_verdict(window_facts(apart, phase), phase, HARM_VERDICT_TEXT_SIZE);
    if (key) kept = KeptVerdict{std::move(*key), verdict};
    return verdict;
}

bool harm_window_repeat_judged(int phase) { return harm_window_series_verdict(phase).repeat_judged; }
