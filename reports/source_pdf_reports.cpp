// The DC ripple and voltage fluctuation PDF reports: one page each on the source tests' page frame.
#include <string>

#include "app/eng_number.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "export/report_generators.h"
#include "immunity/immunity_records.h"
#include "reports/dips_report_texts.h"
#include "reports/immunity_pdf.h"
#include "reports/source_report_texts.h"
#include "wizard/test_kinds.h"

namespace {

// Builds the document, opens its single titled page inside run and lets body fill it. Body has to
// end with page_end, since only page_begin is called here. The lambda refers to locals, so it is
// valid only while this call lasts.
void one_page(ExportJob* job, TestDate date, const std::function<void(ImmunityPdf&)>& body) {
    // A null job is not dereferenced and gives an empty path. The string has its own variable so
    // that c_str stays valid through run.
    const std::string path = job ? fixed_text(job->path) : "";
    ImmunityPdf pdf(date);
    pdf.run(path.c_str(), [&] {
        pdf.page_begin(test_kind_title(g_standard_set, g_test_kind), ImmunityPdfTitle::block, false);
        body(pdf);
    });
}

} // namespace

// Reads the global settings when the page is drawn, the ripple type from its own global. The
// options and window arguments are ignored.
void dcripple_export_pdf(ExportJob* job, TestDate date, ExportOptions, HWND) {
    one_page(job, date, [](ImmunityPdf& pdf) {
        const DcRippleSettings& s = g_dcripple_settings;
        auto row = [&](const char* label, const std::string& value) { pdf.row(ImmunityPdfRow::single, label, value); };
        pdf.instrumentation();
        // The lab's fields, with the equipment's notes, as the other immunity documents give them.
        pdf.operating_conditions();
        pdf.section("Test Configuration");
        row("DC Voltage", report_text(EngValue(s.dc_voltage), "V"));
        row("Frequency", report_text(EngValue(s.ripple_frequency), "Hz"));
        // An unknown type or class code still prints its row, with an empty value.
        row("Test Type", ripple_type_text(g_dcripple_type));
        row("Test Level", ripple_class_text(s.class_index));
        row("Ripple Level", report_text(s.ripple_percent, "%"));
        // For example, 3723000 ms reads "1 h, 2 m, 3 s".
        row("Test Duration", source_duration_text(s.duration_ms));
        pdf.test_notes(fixed_text(s.notes));
        pdf.page_end(s.verdict);
    });
}

// Unlike the DC ripple page, this one has description rows and a varying number of level rows.
void vfluct_export_pdf(ExportJob* job, TestDate date, ExportOptions, HWND) {
    one_page(job, date, [](ImmunityPdf& pdf) {
        const VoltageFluctuationSettings& s = g_vfluct_settings;
        auto row = [&](const char* label, const std::string& value) { pdf.row(ImmunityPdfRow::single, label, value); };
        pdf.instrumentation();
        pdf.description_rows(s.description);
        pdf.operating_conditions();
        pdf.section("Test Configuration");
        row("Test Class", vfluct_class_text(s.test_class));
        row("Nominal Voltage", report_text(EngValue(s.nominal_voltage), "V"));
        row("Frequency", report_text(EngValue(s.frequency), "Hz"));
        // Only the levels of the sequences that ran, as the workbook lists them: the equipment
        // never got the others.
        const struct {
            const char* label;
            const char* sign;
        } levels[] = {{"Un Test Level", "+/-"}, {"Un+10% Un Test Level", "-"}, {"Un-10% Un Test Level", "+"}};
        // One index ties label, sign, flag and level together, so the table must keep the
        // sequences' order. Flags true, false, true give the first and third rows.
        for (int i = 0; i < 3; ++i)
            if (s.sequence_enabled[i]) row(levels[i].label, report_text(levels[i].sign, s.sequence_level[i], "%"));
        pdf.test_notes(fixed_text(s.notes));
        pdf.page_end(s.verdict);
    });
}
