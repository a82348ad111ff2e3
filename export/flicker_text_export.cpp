// The flicker text export: every reading of every Pst period measured, the results of each phase
// and, when inrush tests ran, their block.
#include <algorithm>
#include <ostream>
#include <string>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/number_format.h"
#include "app/settings.h"
#include "app/ui_text.h"
#include "export/report_file.h"
#include "export/text_export_common.h"
#include "export/text_exports.h"
#include "files/flicker_file.h"
#include "platform/winapi.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_records.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/limits_tables.h"
#include "wizard/test_kinds.h"
#include "panes/inrush_data.h"

namespace {

using limits_tables::PLT_LIMIT;
using limits_tables::PST_LIMIT;

// The status of a switching never made, as wide as the others.
constexpr const char* kNotMade = "\"N/A\"     ";
constexpr int kStatusWidth = 10;

void write_data_block(std::ostream& out, int phases) {
    out << g_ui_text[987];
    // The completed periods and, of a test ended early, the period it was stopped in, as the other
    // reports show it.
    const int periods = flicker_reported_periods(g_flicker_phase_data[0]);
    for (int s = 0; s < periods; ++s) {
        for (int p = 0; p < phases; ++p) {
            if (s >= static_cast<int>(g_flicker_phase_data[p].pst_list.size())) continue;  // a phase that fell short
            int number = 1;
            for (const FlickerResultRecord& r : g_flicker_phase_data[p].pst_list[s].samples) {
                out << number++ << kTextGap10 << s + 1 << kTextGap9 << p + 1 << kTextGap9
                    << text_time_of_day(static_cast<std::uint64_t>(r.time_ms));
                for (int v = 0; v < FLICKER_VALUE_COUNT; ++v) out << '\t' << r.value(v);
                out << '\n';
            }
        }
    }
}

void write_results_block(std::ostream& out, int phases) {
    out << g_ui_text[989];
    for (int p = 0; p < phases; ++p) {
        const ExportSeriesPair& series = g_flicker_series[p];
        const FlickerPhaseData& data = g_flicker_phase_data[p];
        const std::size_t periods = std::min(series.first.size(), series.second.size());
        for (std::size_t i = 0; i < periods; ++i) {
            // The row's own status, and "N/A" for a value or limit ignored or never given, as in the
            // window and the other reports.
            const int period = static_cast<int>(i);
            const std::string status = flicker_period_status(flicker_period_code(p, period));
            out << i + 1 << kTextGap10 << p + 1 << kTextGap10 << text_padded("\"" + status + "\"", kStatusWidth)
                << '\t';
            if (flicker_pst_shown(series, period)) out << series.first[i];
            else out << "N/A";
            out << '\t';
            if (flicker_pst_limit_shown()) out << PST_LIMIT;
            else out << "N/A";
            out << '\t';
            if (flicker_plt_shown(series, period)) out << series.second[i];
            else out << "N/A";
            out << '\t';
            if (flicker_plt_limit_shown(data, period)) out << PLT_LIMIT;
            else out << "N/A";
            out << '\n';
        }
    }
}

void write_inrush_block(std::ostream& out, int phases) {
    out << g_ui_text[1570];
    for (int p = 0; p < phases; ++p) {
        double sum = 0;
        int count = 0;
        for (int t = 0; t < INRUSH_TESTS; ++t) {
            out << t + 1 << kTextGap10 << p + 1 << kTextGap10;
            // A switching never made measured nothing, as the PDF's and the workbook's tables show.
            if (t >= g_inrush_summary.test_count) {
                out << "N/A\t" << kNotMade << "\tN/A\n";
                continue;
            }
            const double dmax = g_inrush_summary.dmax[p][t];
            const bool skipped = t == g_inrush_summary.highest_test[p] || t == g_inrush_summary.lowest_test[p];
            if (!skipped) {
                sum += dmax;
                ++count;
            }
            out << dmax << '\t' << (skipped ? "\"Skipped\"  " : "\"Used\"    ") << '\t';
            // Until a switching besides the extremes counts there is no average.
            if (count) out << static_cast<float>(sum) / static_cast<float>(count);
            else out << "N/A";
            out << '\n';
        }
    }
}

} // namespace

bool export_flicker_text(const char* path) {
    if (!path || !*path) {
        MessageBoxA(nullptr, "Invalid export location", "Export Error", MB_OK | MB_ICONWARNING);
        return false;
    }
    const bool inrush = g_inrush_summary.test_count > 0;
    // Readings of a test stopped in its first period are no inrush-only test.
    const bool inrush_only = inrush && flicker_reported_periods(g_flicker_phase_data[0]) == 0;
    const int phases = flicker_phase_count(g_test_kind);
    ReportFile out(path);
    if (!out.is_open()) {
        text_export_failed(path);
        return false;
    }
    imbue_number_format(out, g_num_format_type);
    out.setf(std::ios::scientific, std::ios::floatfield);
    out.precision(5);
    if (inrush_only) {
        out << "\"LIMIT\"\n" << flicker_dmax_limit_text() << "\n";
        write_inrush_block(out, phases);
    } else {
        write_data_block(out, phases);
        out << "\n";
        write_results_block(out, phases);
        if (inrush) {
            out << "\n\"LIMIT\"\n" << flicker_dmax_limit_text() << "\n\n";
            write_inrush_block(out, phases);
        }
    }
    return text_export_commit(out, path);
}

void export_flicker_text_entry(const char* path, const char*, int) {
    export_flicker_text(path);
}
