// The voltage dips and DC dips PDF reports: one page per reported event on a shared page frame
// (border, header band, title, two columns, the shared blocks, signature and coloured result).
// A failure of the library or the save ends the export as failed, with its reason.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>

#include "app/dates.h"
#include "app/eng_number.h"
#include "app/test_kind_title.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "comms/connection_record.h"
#include "export/export_outcome.h"
#include "export/pdf_library.h"
#include "export/pdf_report.h"
#include "export/report_generators.h"
#include "immunity/dips_config.h"
#include "immunity/immunity_records.h"
#include "reports/dips_report_texts.h"
#include "reports/immunity_pdf.h"
#include "reports/report_texts.h"
#include "wizard/eut_details.h"
#include "wizard/test_kinds.h"

namespace {

// The unit is singular for exactly 1.0 and plural otherwise, so 1 reads "1 cycle" and 0.5 reads
// "0.5 cycles".
std::string cycles_text(double cycles) { return report_text(cycles, cycles == 1.0 ? " cycle" : " cycles"); }

// The formatter works on a DateTime, so the milliseconds are first split into its parts; the flags
// then ask for a duration with letters, down to milliseconds.
std::string duration_text(std::uint64_t ms) {
    DateTime parts{};
    ms_to_datetime(&parts, &ms, false);
    std::string out;
    fmt_time_record(out, parts, TIME_FMT_DURATION | TIME_FMT_LETTERS | TIME_FMT_SECONDS | TIME_FMT_MILLISECONDS);
    return out;
}

// Row j of configuration i becomes one page. Neither index is checked here: the caller takes j
// from dips_reported_rows, which stays inside the event table. The content has to stand between
// page_begin and page_end, which closes the page with the row's verdict.
void voltage_dips_page(ImmunityPdf& pdf, std::size_t i, int j) {
    const DipsConfig& c = g_dips_configs[i];
    const DipsEvent& event = c.events[j];
    const ImmunityDescription& d = c.description;
    pdf.page_begin(test_kind_title(g_standard_set, g_test_kind), ImmunityPdfTitle::block, true);
    // Both numbers count from one: i = 0 and j = 2 give "Config 1 Sequence 3". j is the stored
    // row, so a row skipped for lack of a verdict leaves a gap in the printed sequence numbers.
    pdf.subtitle(report_text("Config ", i + 1, " Sequence ", j + 1));
    // The description rows go in as a callback that front_matter is given to draw; the DC page
    // passes an empty one because it has no such rows.
    pdf.front_matter([&] { pdf.description_rows(d); });
    auto half = [&](const char* label, const std::string& value) {
        pdf.row(ImmunityPdfRow::single, label, value, true);
    };
    half("Class", pdf_user_text(dips_class_text(c, g_test_kind, true)));
    half("Nominal Voltage (UT)", report_text(EngValue(c.nominal_voltage), "V"));
    half("Frequency", report_text(EngValue(c.frequency), "Hz"));
    if (dips_shows_testing_series(g_test_kind, event))
        half("Testing Series", dips_testing_series_text(c.testing_series));
    half("Test Type", dips_event_type_text(event.type));
    half("Test Level", dips_level_text(event));
    half("Test Duration", cycles_text(dips_cycles(c, event)));
    half("Phase Angle Offset", report_text(dips_shown_angle(event), " degrees"));
    pdf.test_notes(fixed_text(c.event_notes[j]));
    pdf.page_end(c.verdict[j]);
}

void dc_dips_page(ImmunityPdf& pdf, const DcDipsSetup& setup, std::size_t i) {
    const DcDipEntry entry = dcdips_entry(setup, i);
    pdf.page_begin(test_kind_title(g_standard_set, g_test_kind), ImmunityPdfTitle::block, false);
    pdf.front_matter({});
    auto full = [&](const char* label, const std::string& value) { pdf.row(ImmunityPdfRow::single, label, value); };
    full("DC Voltage", report_text(EngValue(setup.dc_voltage), "V"));
    full("Test Type", dcdips_type_text(entry.type));
    const bool variation = dcdips_is_variation(entry.type);
    // Levels are stored as fractions, so 0.7 prints "70%" and a variation from 0.8 to 1 prints
    // "80% to 100%".
    full("Test Level", variation ? report_text(entry.level * 100, "% to ", entry.second_level * 100, "%")
                                 : report_text(entry.level * 100, "%"));
    full("Duration", duration_text(entry.duration_ms));
    pdf.test_notes(entry.notes);
    pdf.page_end(entry.result);
}

} // namespace

// A null job gives an empty path instead of a crash. The pages are drawn inside the callback given
// to run, and the callback borrows pdf by reference, so it must not be kept beyond this call.
void dips_export_pdf(ExportJob* job, TestDate date, ExportOptions, HWND) {
    const std::string path = job ? fixed_text(job->path) : "";
    ImmunityPdf pdf(date);
    pdf.run(path.c_str(), [&] {
        // Pages follow the order of the configurations and, within one, of its rows. A
        // configuration without reported rows adds no page.
        for (std::size_t i = 0; i < g_dips_configs.size(); ++i)
            for (int j : dips_reported_rows(g_dips_configs[i])) voltage_dips_page(pdf, i, j);
    });
}

void dcdips_export_pdf(ExportJob* job, TestDate date, ExportOptions, HWND) {
    const std::string path = job ? fixed_text(job->path) : "";
    ImmunityPdf pdf(date);
    pdf.run(path.c_str(), [&] {
        const DcDipsSetup& setup = g_dcdips_setup;
        // The rows are chosen from the same setup that the page then reads, so the unchecked index
        // in dcdips_entry stays in range.
        for (int i : dcdips_reported_rows(setup)) dc_dips_page(pdf, setup, static_cast<std::size_t>(i));
    });
}
