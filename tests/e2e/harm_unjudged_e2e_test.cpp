// Harmonics tests that are not judged, run against the bench: one whose supply was never on, and
// one of equipment below 75 W. The window's verdict box and Data view tile say what the PDF, the
// workbook, the text export and the test's file opened again say, in the same words and colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export/text_exports.h"
#include "files/file_services.h"
#include "testrun/harm_limits.h"
#include "testrun/harm_run.h"
#include "tests/e2e/harm_verdict_readers.h"
#include "tests/e2e/test_window_bench.h"
#include "wizard/test_kinds.h"

namespace {

using harm_verdict_readers::kPurpleFont;

constexpr std::uint64_t kUnjudgedRunDeadlineMs = 60000;
constexpr char kUnjudgedIdReply[] = "ORVANTA,LMQ55,A1234,v3.10";
constexpr char kNoSupplyVerdict[] = "Phase 1: NO SUPPLY MEASURED";
constexpr char kBelow75wVerdict[] = "Test - N/A. Rated Power < 75W";

class HarmUnjudged : public harm_verdict_readers::Readers<test_window_bench::Fixture> {
protected:
    void TearDown() override {
        close_harmonics_window();
        Readers::TearDown();
    }

    // A timed Class A test of the 2018 edition, the AC source left on "Other": the program drives
    // no source, and answers the reminder to switch its output on with OK.
    void run_class_a(const std::string& lab) {
        g_test_from_file = false;
        // Asked whether to run on without a supply, the engineer does: the test is then not judged.
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return request.caption == "No Supply Measured" ? IDYES : IDOK;
        });
        // Real time: a test's length is judged on its records' wall-clock stamps.
        start_bench(lab, kUnjudgedIdReply);
        harmonics_settings(KIND_HARM_2018, 0.05);
        ASSERT_EQ(g_source_settings.using_source, 0);
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        SendMessageA(window(), WM_COMMAND, ID_HARM_START, 0);
        wait_until(harmonics_judged, kUnjudgedRunDeadlineMs);
        ASSERT_GT(g_current_test->record_count, 0);
    }
};

// Seen: New Configuration, 3-2:2018 Harmonics, Class A, the AC Source page left on "Other" and the
// source's output never switched on. The analyser read 0 V, 0 A and 0 W through the run; the window
// read "Phase 1: PASS" in the Results box and "PASS" in the Data view's green tile, and the reports
// printed the 75 W rule's "Test - N/A. Rated Power < 75W" with "Measured: 0.000V".
TEST_F(HarmUnjudged, ATestWithoutSupplyIsNotJudgedInTheWindowOrAnyReport) {
    run_class_a("device TQA30\nsupply source\neut resistive power=500\n");
    EXPECT_LT(g_current_test->maximum[0].values[HV_VOLTAGE_RMS], 1.0) << "the analyser saw no supply";
    expect_window_unjudged("NO SUPPLY", "no supply", "N/A - NO SUPPLY", "harm_no_supply");
    const std::vector<std::string> statuses = text_export_statuses();
    ASSERT_EQ(statuses.size(), 2u * HARM_ORDERS) << "every order of the results and the source results";
    for (int k = 0; k < 2 * HARM_ORDERS; ++k)
        EXPECT_EQ(statuses[k], k < HARM_ORDERS ? "N/A - NO SUPPLY" : "NOT TESTED") << "order " << k % HARM_ORDERS + 1;

    const harm_verdict_readers::ReadVerdicts r = read_verdicts("harm_no_supply");
    expect_everywhere(r, kNoSupplyVerdict, kPurpleFont);
    // The note under the verdict says why; nothing gives the 75 W rule's words or a status.
    ASSERT_FALSE(pdf_pages_.empty());
    EXPECT_NE(pdf_pages_[0].find("no supply was measured"), std::string::npos) << pdf_pages_[0];
    for (const std::string& page : pdf_pages_) {
        EXPECT_EQ(page.find("75W"), std::string::npos);
        EXPECT_EQ(page.find("PASS"), std::string::npos);
    }
    EXPECT_NE(workbook_printed_.find("no supply was measured"), std::string::npos) << workbook_printed_;
    for (const std::string& l : workbook_lines_) {
        EXPECT_EQ(l.find("75W"), std::string::npos) << l;
        EXPECT_EQ(l.find("PASS"), std::string::npos) << l;
    }
    // Opened again from its file: the same box and tile.
    expect_window_unjudged("NO SUPPLY", "no supply", "N/A - NO SUPPLY", "harm_no_supply_reopened");
}

// Seen: bench `supply mains`, `eut resistive power=20`, 3-2:2018 Class A: the PDF and the workbook
// printed "Test - N/A. Rated Power < 75W" in purple while the window's verdict box read "Phase 1:
// PASS" and the Data view's tile "PASS", judged against limits the reports say do not apply.
TEST_F(HarmUnjudged, ATestBelow75WattsReadsNotApplicableInTheWindowAsInEveryReport) {
    run_class_a("supply mains\neut resistive power=20\n");
    EXPECT_GT(g_current_test->maximum[0].values[HV_VOLTAGE_RMS], 200.0);
    EXPECT_LT(g_current_test->maximum[0].values[HV_ACTIVE_POWER], 75.0);
    head_ = "Test - N/A. ";
    expect_window_unjudged("N/A < 75W", kBelow75wVerdict, "N/A - ", "harm_below_75w");
    const std::vector<std::string> statuses = text_export_statuses();
    ASSERT_EQ(statuses.size(), 2u * HARM_ORDERS);
    for (int k = 0; k < HARM_ORDERS; ++k) EXPECT_EQ(statuses[k].rfind("N/A - ", 0), 0u) << statuses[k];

    const harm_verdict_readers::ReadVerdicts r = read_verdicts("harm_below_75w");
    expect_everywhere(r, kBelow75wVerdict, kPurpleFont);
    ASSERT_FALSE(pdf_pages_.empty());
    EXPECT_NE(pdf_pages_[0].find("rated power of 75W or less"), std::string::npos) << pdf_pages_[0];
    expect_window_unjudged("N/A < 75W", kBelow75wVerdict, "N/A - ", "harm_below_75w_reopened");
}

} // namespace
