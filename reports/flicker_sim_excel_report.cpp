// The flicker simulation workbook: one page with the source and instrument, the equipment under
// test, the simulation's output and Pst values, the test's people and place, notes, signature
// and the result the window judged.
#include <iomanip>
#include <string>

#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "export/export_job.h"
#include "export/report_generators.h"
#include "immunity/flicker_sim_window.h"
#include "reports/dips_report_texts.h"
#include "reports/single_sheet_excel.h"
#include "reports/source_report_texts.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr int kTitleSize = 15;
constexpr int kColumnJ = 148;
constexpr int kColumnJKorean = 100;

std::string three_decimals(double value) { return report_text(std::fixed, std::setprecision(3), value); }

} // namespace

void flicker_sim_export_excel(ExportJob*, int, TestDate date, ExportOptions options, HWND dialog) {
    single_sheet_excel_report(EXPORT_FLICKER_SIM_EXCEL, date, options, dialog, [&](SingleSheetReport& r) {
        const FlickerSimulationSettings& s = g_flicker_simulation_settings;
        const bool analyser = s.external_unit == 0;
        r.open(test_kind_title(g_standard_set, g_test_kind), kTitleSize,
               options.page_format == PAGE_KOREAN_A4 ? kColumnJKorean : kColumnJ);
        r.source_and_instrument(analyser);
        r.equipment_under_test();

        RowLook pst;
        const std::string format = three_decimals(0.0);
        pst.number_format = format.c_str();
        r.heading("Test Details", true);
        r.row("Frequency", fsim_output_text(s.output_index));
        r.row("Simulated PST Value", three_decimals(fsim_expected_pst(s.pst_index)), pst);
        // An external unit measured the flicker: the program has no value to show.
        if (analyser) r.row("Measured PST Value", three_decimals(g_flicker_sim_final_pst), pst);
        else r.row("Measured PST Value", "");

        r.additional_details();
        const std::string verdict = fsim_verdict_words();
        r.results_box(&verdict, source_verdict_colour(fsim_verdict_tone()));
        r.outline();
    });
}
