// The flicker simulation PDF: one page with the instruments, the equipment under test, the
// operating conditions, the simulation's output and Pst values, and the result the window judged.
#include <iomanip>
#include <string>

#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "export/export_job.h"
#include "export/report_generators.h"
#include "immunity/flicker_sim_window.h"
#include "reports/dips_report_texts.h"
#include "reports/immunity_pdf.h"
#include "reports/source_report_texts.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

// Fills the flicker simulation PDF from the global simulation settings and the Pst value kept by
// the window. flicker_sim_export_pdf hands its drawing steps to ImmunityPdf::run as one callback,
// and both Pst numbers pass through three_decimals, so 1 is printed as 1.000.
std::string three_decimals(double value) { return report_text(std::fixed, std::setprecision(3), value); }

} // namespace

void flicker_sim_export_pdf(ExportJob* job, TestDate date, ExportOptions, HWND) {
    // The job may be null; the path is then empty instead of being read through the pointer.
    const std::string path = job ? fixed_text(job->path) : "";
    ImmunityPdf pdf(date);
    pdf.run(path.c_str(), [&] {
        const FlickerSimulationSettings& s = g_flicker_simulation_settings;
        const bool analyser = s.external_unit == 0;
        pdf.page_begin(test_kind_title(g_standard_set, g_test_kind), ImmunityPdfTitle::block, false);
        const std::string equipment = pdf.measurement_equipment();
        pdf.front_matter({}, true, analyser ? &equipment : nullptr);
        pdf.row(ImmunityPdfRow::single, "Output", fsim_output_text(s.output_index));
        pdf.row(ImmunityPdfRow::single, "Simulated PST Value", three_decimals(fsim_expected_pst(s.pst_index)));
        // With an external unit the row stays on the page with an empty value, because the program
        // took no reading itself.
        pdf.row(ImmunityPdfRow::single, "Measured PST Value", analyser ? three_decimals(g_flicker_sim_final_pst) : "");
        pdf.page_end(fsim_verdict_words(), fsim_verdict_tone());
    });
}
