// The harmonics text export: the records of every stored test, brought in from its cache file in
// turn, then the results and the source results of every order, and the waveform check's capture.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "app/float_convert.h"
#include "app/number_format.h"
#include "app/settings.h"
#include "app/ui_text.h"
#include "export/report_file.h"
#include "export/text_export_common.h"
#include "export/text_exports.h"
#include "panes/waveform_block.h"
#include "testrun/harm_judgement.h"
#include "testrun/harm_run.h"
#include "testrun/harm_summary.h"
#include "testrun/harm_test_record.h"
#include "testrun/harm_verdicts.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr int kStatusWidth = 10;
constexpr int kDataDecimals = 15;
constexpr int kClassWordBase = 712;
constexpr char kSourceNotTested[] = "NOT TESTED";

void write_records(std::ostream& out, int test_number, int phases, bool big) {
    const HarmTestRecord& test = *g_current_test;
    for (std::size_t i = 0; i < test.records.size(); ++i) {
        const int phase = static_cast<int>(i % static_cast<std::size_t>(phases));
        const double iref = harm_reference_current(test, phase);
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.precision(kDataDecimals);
        const HarmonicSample& r = test.records[i];
        const int index = static_cast<int>(i);
        out << i + 1 << kTextGap10 << test_number << kTextGap10 << phase + 1 << kTextGap10
            << text_time_of_day(r.time_ms) << '\t' << r.values[HV_FREQUENCY] << '\t'
            << std::fabs(r.values[HV_VOLTAGE_RMS]) << '\t' << std::fabs(r.values[HV_CURRENT_RMS]) << '\t'
            << r.values[HV_ACTIVE_POWER] << '\t' << r.values[HV_POWER_FACTOR] << '\t'
            << std::fabs(r.values[HV_VOLTAGE_CREST]) << kTextGap10 << std::fabs(r.values[HV_CURRENT_CREST])
            << kTextGap10 << harm_thc_of_record_at(test, index, iref) << '\t'
            << (big ? harm_pwhc_of_record_at(test, index, iref) : harm_pohc_of_record_at(test, index));
        for (int order = 1; order <= HARM_ORDERS; ++order) out << '\t' << r.values[harm_order_value(order)];
        out << '\n';
    }
    out << '\n';
}

// A source never judged has no results: its rows say so rather than pass.
void write_source_not_tested(std::ostream& out, int test_number, int phase) {
    for (int k = 0; k < HARM_ORDERS; ++k)
        out << k + 1 << kTextGap10 << test_number << kTextGap10 << phase + 1 << kTextGap10
            << text_padded(kSourceNotTested, kStatusWidth) << "\tN/A\tN/A\tN/A\n";
}

void write_results(std::ostream& out, int test_number, int phases, bool source) {
    const HarmTestRecord& test = *g_current_test;
    for (int p = 0; p < phases; ++p) {
        if (source && !harm_source_verified()) {
            write_source_not_tested(out, test_number, p);
            out << '\n';
            continue;
        }
        const HarmJudgement judgement = harm_test_judgement(test, p);
        const auto& table = source ? test.source_results[p] : test.results[p];
        for (int k = 0; k < HARM_ORDERS; ++k) {
            char verdict[512] = {};
            harm_verdict_text(harm_shown_status(test, clamp_to<int>(table[k][HR_STATUS])), nullptr, nullptr, verdict,
                              -1, false);
            const std::string status = harm_order_status_words(judgement, source, verdict);
            out << k + 1 << kTextGap10 << test_number << kTextGap10 << p + 1 << kTextGap10
                << text_padded(status, kStatusWidth) << '\t' << table[k][HR_MAXIMUM] << '\t' << table[k][HR_AVERAGE]
                << '\t';
            if (table[k][HR_LIMIT] <= 0) out << "No Limit";
            else out << table[k][HR_LIMIT];
            out << '\n';
        }
        out << '\n';
    }
    out << '\n';
}

// The waveform check's capture: time, voltage and current of each sample, phase by phase. Only the
// trace's own samples: the word stored after them is padding.
void write_waveform(std::ostream& out, int phases) {
    WaveformAnalysisBlock block;
    if (!waveform_analysis_held() || !waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, block))
        return;
    const double interval = waveform_sample_interval_ms(block);
    out << '\n' << g_ui_text[1520] << g_ui_text[1522];
    for (int i = 0; i < SCOPE_SAMPLES; ++i)
        for (int p = 0; p < std::min(phases, WAVEFORM_PHASES); ++p)
            out << i * interval << '\t' << p + 1 << kTextGap10 << block.voltage(p).samples[i] * block.voltage_scale[p]
                << '\t' << block.current(p).samples[i] * block.current_scale[p] << '\n';
}

} // namespace

bool export_harmonics_text(const char* path, const char* results_path, int) {
    if (!path || !*path || !results_path || !*results_path) return false;
    ReportFile out(path);
    if (!out.is_open()) {
        text_export_failed(path);
        return false;
    }
    imbue_number_format(out, g_num_format_type);
    out.setf(std::ios::scientific, std::ios::floatfield);
    out.precision(5);
    const int phases = harm_phase_count(g_test_kind);
    const bool big = kind_is_above_16a(g_test_kind);
    out << g_ui_text[big ? 1004 : 988];
    for (int n = 1; n <= g_harm_test_count; ++n) {
        harm_cache_load_test(n);
        g_current_test = &g_harm_loaded_test;
        write_records(out, n, phases, big);
    }
    const int word = kClassWordBase + std::clamp(g_harmonics_settings.Class, 0, 9);
    out << "\n\"TEST CLASS\"\n" << g_ui_text[word] << "\n\n" << g_ui_text[978] << g_ui_text[990];
    for (int n = 1; n <= g_harm_test_count; ++n) {
        harm_cache_load_test(n);
        g_current_test = &g_harm_loaded_test;
        write_results(out, n, phases, false);
    }
    out << '\n' << g_ui_text[979] << g_ui_text[990];
    for (int n = 1; n <= g_harm_test_count; ++n) {
        harm_cache_load_test(n);
        g_current_test = &g_harm_loaded_test;
        write_results(out, n, phases, true);
    }
    write_waveform(out, phases);
    return text_export_commit(out, path);
}
