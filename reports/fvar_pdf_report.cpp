// The frequency variation PDF report: one page in the frame of the harmonics and flicker reports,
// whose number stream keeps the export number format and the decimals a text leaves behind.
#include <string>

#include "app/eng_number.h"
#include "app/text_utils.h"
#include "app/typed_rating.h"
#include "export/pdf_report.h"
#include "export/report_generators.h"
#include "immunity/immunity_records.h"
#include "reports/dips_report_texts.h"
#include "reports/source_report_texts.h"
#include "wizard/eut_details.h"

namespace {

// Fills the frequency variation PDF page from two globals, the test settings and the equipment
// details. fvar_export_pdf gives PdfReport::run one step that sets the page total and one that
// draws. fvar_page then works from top to bottom, writing numbers to the report's stream and
// taking them back with text() for the next row. The stream's number format carries over from row
// to row, so the order of the rows matters.
constexpr float kVerdictSize = 20.0f;
constexpr int kNotesLines = 3;

void fvar_page(PdfReport& r) {
    const FrequencyVariationSettings& f = g_fvar_settings;
    const EutDetails& e = g_eut_details;
    // The parameter is a plain pointer, which no longer knows its array's length, so each call
    // passes the size of its own field.
    auto stored = [](const char* text, std::size_t size) { return fixed_text(text, size); };
    r.body_start();
    r.instrumentation_block();
    const struct {
        const char* label;
        std::string typed;
        const char* unit;
    } rated[] = {{"User Rated Voltage", fixed_text(e.rated_voltage), "V"},
                 {"User Rated Current", fixed_text(e.rated_current), "A"},
                 {"User Rated Frequency", fixed_text(e.rated_frequency), "Hz"},
                 {"User Rated Power", fixed_text(e.rated_power), "W"}};
    for (const auto& q : rated) {
        // Written into the report's stream: a typed number leaves its three decimals in force.
        write_rating(r.s(), q.typed, q.unit);
        r.label_text(q.label, r.text());
    }
    const ImmunityDescription& d = f.description;
    // Typed texts are printed whole, on further lines where they must.
    r.label_text("EUT Type", stored(d.eut_type, IMMUNITY_TEXT_SIZE));
    r.label_text("Operation Mode", stored(d.operation_mode, IMMUNITY_TEXT_SIZE));
    r.label_text("Input Port", stored(d.input_port, IMMUNITY_TEXT_SIZE));
    r.label_text("Connections", stored(d.connection, IMMUNITY_TEXT_SIZE));
    r.label_text("Cables", stored(d.cables, IMMUNITY_TEXT_SIZE));
    r.label_text("Peripherals", stored(d.peripherals, IMMUNITY_TEXT_SIZE));
    r.label_text("Setup Notes", stored(d.setup_notes, IMMUNITY_NOTES_SIZE), kNotesLines);
    r.label_text("General Notes", stored(d.general_notes, IMMUNITY_NOTES_SIZE), kNotesLines);
    r.operating_conditions_block();
    r.section_heading("Test Configuration");
    r.single_line("Test Class", fvar_class_text(f.test_class));
    r.s() << EngValue(f.nominal_voltage) << "V";
    r.single_line("Nominal Voltage", r.text());
    r.s() << EngValue(f.frequency) << "Hz";
    r.single_line("Frequency", r.text());
    // The seconds and the two percentages go out as plain numbers, not through EngValue, so they
    // show whatever decimals the rows above left in the stream.
    r.s() << f.transition_s << "s";
    r.single_line("Transition Time", r.text());
    r.s() << f.upper_limit << "%";
    r.single_line("Fluctuation Upper Limit", r.text());
    // The minus sign is text put before the stored number, so a lower_limit of 3 reads as minus
    // three percent.
    r.s() << "-" << f.lower_limit << "%";
    r.single_line("Fluctuation Lower Limit", r.text());
    r.label_text("Test Notes", stored(f.notes, IMMUNITY_STAGE_NOTES_SIZE), kNotesLines);
    r.bottom_bands();
    // Codes 2 and 3 are pass and fail; any other code takes the undecided colour.
    const PdfColour colour = f.verdict == 2 ? PDF_PASS : f.verdict == 3 ? PDF_FAIL : PDF_UNDECIDED;
    r.verdict_text(dips_verdict_text(f.verdict), kVerdictSize, colour, false);
}

} // namespace

void fvar_export_pdf(ExportJob* job, TestDate date, ExportOptions, HWND) {
    PdfReport report(PDF_FORM_FVAR, 0, date);
    report.run(job ? job->path : "", [&] { report.page_total = 1; }, [&] { fvar_page(report); });
}
