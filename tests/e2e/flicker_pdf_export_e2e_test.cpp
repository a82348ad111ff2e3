// A three-phase flicker test run against the bench's analyser and exported through the test
// window's PDF choice, one document per phase, read back with poppler as a reader sees them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/neighbour_services.h"
#include "app/settings.h"
#include "comms/source_settings.h"
#include "graphs/harm_graph_state.h"
#include "testrun/export_dialogs.h"
#include "testrun/flicker_records.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/harm_run.h"
#include "tests/e2e/analyser_ranges.h"
#include "tests/e2e/export_watch.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/e2e/settled_filters.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using pdf_reading::line_with;

// Upper bound in milliseconds on the wait for a run to finish. The two ten-second periods need
// about 20 s of it, and the rest is slack for starting, stopping and reading back.
constexpr std::uint64_t FLICKER_PDF_DEADLINE_MS = 90000;
// The set-up page's "Peak 300A", chosen on the 50 A shunt's list; the analyser has the 30 A shunt,
// so it measures on its range 9.
constexpr int kChosenRange = 8, kChosenShunt = 1;
// Compared with the last current range command the bench received, since earlier ones may differ.
constexpr const char* kRangeMeasured = "RANGE,CH2,MANUAL,9";

// Carries one test from a live run to files on disk. run() has to finish before export_all(),
// because the pages are drawn from the finished test, and the same in-memory results later supply
// the figures expected on them. The documents live in out_, which exists only between SetUp and
// TearDown.
class FlickerPdfExport : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        test_window_bench::Fixture::SetUp();
        // The process id keeps test processes running side by side out of each other's folder.
        // Clearing it first removes files left under a reused id, which could otherwise pass for
        // fresh exports.
        out_ = fs::temp_directory_path() / ("flicker_pdf_e2e_" + std::to_string(::getpid()));
        fs::remove_all(out_);
        fs::create_directories(out_);
    }

    void TearDown() override {
        close_flicker_window();
        // The options and the path are globals, so they are reset here to keep a later test in the
        // same process from inheriting them.
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
        fs::remove_all(out_);
        WizardFixture::TearDown();
    }

    // The shared two-period three-phase flicker test, run to its verdict.
    void run(const std::string& eut) {
        start_bench("supply mains\n" + eut, "ORVANTA,LMQ5531,1,2_170");
        flicker_settings(KIND_FLICKER_2013_3PH);
        g_flicker_settings.Current = kChosenRange;
        g_flicker_settings.LowCurrent = kChosenShunt;
        // With nullptr here START goes through the "Processing Filters" dialog, where something
        // has to press a button. A step that reports settled filters lets the run begin
        // unattended.
        g_flicker_filter_step = settled_filters::passed;
        // Comes back on the summary page as "User: n/A", beside the voltage the analyser measured.
        std::strcpy(g_eut_details.rated_voltage, "n/A");
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
        ASSERT_EQ(g_flicker_run_state, FLICKER_RUNNING);
        // Both conditions matter: the state can read finished while the measuring thread still
        // exists, and the export should start only once nothing is measuring.
        wait_until([] { return g_flicker_run_state == FLICKER_FINISHED && !g_flicker_measure.thread; },
                   FLICKER_PDF_DEADLINE_MS);
    }

    // Exports each phase through the test window's PDF choice, the window painting meanwhile.
    void export_all() {
        // The base name only. Each document is looked for with its phase added before the
        // extension, as saved() spells it.
        std::snprintf(g_export_path, sizeof g_export_path, "%s", (out_ / "Flicker.pdf").c_str());
        // Taken before the first export, so that all three are held to the same view, not to
        // whatever the one before left.
        const int shown = g_shown_phase;
        for (int p = 0; p < 3; ++p) {
            g_export_options = ExportOptions{};
            // A bit mask with one bit per phase: 1, 2 and 4 select phases 1, 2 and 3.
            g_export_options.phases = 1 << p;
            watch_ = export_watch::run([] { test_export_flicker(ui_wizard_test_window(), EXPORT_PDF); },
                                       [shown] { return g_shown_phase == shown; });
            deliver_posted();
            EXPECT_EQ(watch_.status, "Export Completed") << p;
            EXPECT_FALSE(watch_.view_changed) << "the export changed the window's shown phase";
        }
    }

    // Takes the zero-based phase and names the file from one, so phase 0 is Flicker_ph1.pdf.
    std::string saved(int phase) const { return (out_ / ("Flicker_ph" + std::to_string(phase + 1) + ".pdf")).string(); }

    // Formats a value as text for searching the pages: 0.5 with 4 decimals gives "0.5000".
    static std::string fixed(double v, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, v);
        return text;
    }

    fs::path out_;
    export_watch::Watch watch_;
};

TEST_F(FlickerPdfExport, AThreePhaseTestGivesEachPhaseItsSummaryDataAndGraphPages) {
    run("eut switching power=1000 step=100 rate=1\n");
    ASSERT_EQ(analyser_ranges::current_ranges_sent(*bench, 0).back(), kRangeMeasured);
    const std::string range = analyser_ranges::setup_page_range(kChosenRange, kChosenShunt);
    ASSERT_EQ(range, "300A");
    export_all();
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE("phase " + std::to_string(p + 1));
        ASSERT_EQ(pdf_reading::page_count(saved(p)), 3);
        const auto pages = pdf_reading::pages(saved(p));
        // Asserted, not expected, because pages[0] to pages[2] are indexed below.
        ASSERT_EQ(pages.size(), 3u);
        // Prints the text of the first two pages with any failure that follows in this phase.
        SCOPED_TRACE(pages[0] + "\f" + pages[1]);
        const std::string label = "Ph:" + std::to_string(p + 1) + " Page ";
        for (int k = 0; k < 3; ++k)
            EXPECT_NE(pages[static_cast<std::size_t>(k)].find(label + std::to_string(k + 1) + "/3"), std::string::npos);

        // Summary: the settings, the phase's largest values against their limits, the verdict.
        EXPECT_NE(line_with(pages[0], "Rated Voltage").find("User: n/A"), std::string::npos);
        // Only the leading digit is fixed, as the reading varies: any value from 200 to 299 V
        // matches.
        EXPECT_NE(line_with(pages[0], "Rated Voltage").find("Measured: 2"), std::string::npos);
        EXPECT_NE(line_with(pages[0], "Rated Current").find("Measured: N/A"), std::string::npos);
        EXPECT_NE(line_with(pages[0], "Class").find("Voltage"), std::string::npos);
        EXPECT_NE(line_with(pages[0], "Normal (4.0%)").find("Mode "), std::string::npos);
        // The range the analyser measured on, named as the set-up page named it.
        const std::string range_line = line_with(pages[0], "Peak Current Range");
        // Skips the 18 characters of the label, then the padding. If the line is missing or has no
        // value this is npos, and the next check compares "" with "300A" and fails instead of
        // substr throwing.
        const std::size_t value = range_line.find_first_not_of(' ', std::string("Peak Current Range").size());
        EXPECT_EQ(value == std::string::npos ? "" : range_line.substr(value), range) << range_line;
        // Ten seconds is 10/60 of a minute, shown as 0.17.
        EXPECT_NE(line_with(pages[0], "PST ").find("0.17 minute(s)"), std::string::npos);
        EXPECT_NE(line_with(pages[0], "PLT").find("2 PSTs"), std::string::npos);
        const FlickerPhaseData& d = g_flicker_phase_data[p];
        EXPECT_NE(line_with(pages[0], "D max").find(fixed(flicker_max_dmax_all(d), 4) + "% (Limit: 4.0%)"),
                  std::string::npos);
        // Only the unit and the limit are checked here and for DC max, not the measured figure.
        EXPECT_NE(line_with(pages[0], "T max").find(" s (Limit: 0.5 s)"), std::string::npos);
        EXPECT_NE(line_with(pages[0], "DC max").find("% (Limit: 3.30%)"), std::string::npos);
        ASSERT_EQ(g_flicker_phase_verdict[p], FLICKER_PASS);
        EXPECT_NE(pages[0].find("Phase" + std::to_string(p + 1) + ": PASS"), std::string::npos);

        // Data: one row per period with its values, the Pst read, its limit, and the Plt with its
        // limit on the last period only.
        EXPECT_NE(pages[1].find("Test Data Page 1"), std::string::npos);
        for (const char* head : {"PST No.", "DC", "Dmax", "Tmax", "PST Limit", "PLT Limit", "Result"})
            EXPECT_NE(pages[1].find(head), std::string::npos) << head;
        // n counts from one as the printed rows do, hence the n - 1 when indexing the stored
        // periods.
        for (int n = 1; n <= 2; ++n) {
            const std::string row = pdf_reading::numbered_row(pages[1], n);
            ASSERT_FALSE(row.empty()) << n;
            // The row's DC and Dmax are those of the period's last reading.
            const FlickerResultRecord& last = d.pst_list[static_cast<std::size_t>(n - 1)].samples.back();
            EXPECT_NE(row.find(fixed(last.dc, 5) + "%"), std::string::npos) << row;
            EXPECT_NE(row.find(fixed(last.dmax, 5) + "%"), std::string::npos) << row;
            EXPECT_NE(row.find(fixed(g_flicker_series[p].first[static_cast<std::size_t>(n - 1)], 5)),
                      std::string::npos)
                << row;
            EXPECT_NE(row.find("1.000"), std::string::npos) << row;
            // Compares two truths, so it fails both when row 2 lacks the Plt limit and when row 1
            // shows it.
            EXPECT_EQ(row.find("0.650") != std::string::npos, n == 2) << row;
            EXPECT_NE(row.find("PASS"), std::string::npos) << row;
        }
        // An empty string means no such row, so the table ends after the two periods.
        EXPECT_EQ(pdf_reading::numbered_row(pages[1], 3), "");
        EXPECT_NE(pages[2].find("PST Sum Graph"), std::string::npos);
    }
    // Phase 2's three pages are also rendered as images for a person to look at; the checks above
    // read only text.
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved(1), 1, "flicker_pdf_summary"));
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved(1), 2, "flicker_pdf_data"));
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved(1), 3, "flicker_pdf_graph"));
}

} // namespace
