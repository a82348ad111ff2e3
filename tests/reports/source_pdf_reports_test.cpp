// The DC ripple, voltage fluctuation and frequency variation PDF reports built from their test
// records, read as a reader does with poppler, and their failures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/number_format.h"
#include "app/settings.h"
#include "comms/comms.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "tests/export/pdf_reading.h"
#include "tests/reports/source_test_reports.h"
#include "wizard/test_kinds.h"

namespace {

namespace fs = std::filesystem;
using pdf_reading::line_with;

// The fields follow the order of the standard tm structure: second, minute, hour, day, month from
// 0, year from 1900. Month 11 and year 126 therefore print as "14th December 2026 - 19:05:00",
// which expect_frame looks for.
constexpr TestDate kSourcePdfDate = {0, 5, 19, 14, 11, 126, 1, 347, 0};

// Each test fills the global settings record of its report, calls export_with and then reads the
// saved file back through page or pdf_reading. The settings records are not put back by TearDown,
// so a test must set the ones its report reads.
class SourcePdfReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run at the same time out of
        // one another's folders.
        dir_ = fs::temp_directory_path() / ("source_pdf_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The equipment and source records are globals that tests here overwrite, so they are
        // filled afresh before every test. A test that needs other values changes them after this
        // point.
        source_records::equipment();
        // The outcome is global too; without the reset a failure left by an earlier test would be
        // read as this one's.
        export_outcome_reset();
    }
    void TearDown() override {
        g_source_link = ConnectionRecord{};
        g_num_format_type = NUM_FORMAT_DEFAULT;
        fs::remove_all(dir_);
    }

    // Takes any of the three exports, since they share one signature. The path is returned whether
    // or not the save worked, so the caller has to ask export_outcome_failure().
    std::string export_with(void (*report)(ExportJob*, TestDate, ExportOptions, HWND), const std::string& name) {
        ExportJob job;
        // Kept in the fixture because page() reads whichever report was exported last.
        saved_ = (dir_ / name).string();
        std::snprintf(job.path, sizeof job.path, "%s", saved_.c_str());
        report(&job, kSourcePdfDate, ExportOptions{}, nullptr);
        return saved_;
    }

    // The one page of the saved report, rendered to be looked at.
    std::string page(const std::string& png) {
        // The checks here are EXPECT because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns a string. An unreadable file therefore gets as
        // far as the last line, which gives an empty page instead of indexing an empty list.
        EXPECT_EQ(pdf_reading::page_count(saved_), 1);
        const auto pages = pdf_reading::pages(saved_);
        EXPECT_EQ(pages.size(), 1u);
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(saved_, 1, png));
        return pages.empty() ? "" : pages[0];
    }

    // The value may stand anywhere in its label's line, so column spacing does not matter. A label
    // written with a leading newline, such as "\nFrequency", has to start its line, which keeps it
    // from matching "User Rated Frequency" in the frame.
    static void expect_rows(const std::string& page, const std::vector<std::pair<const char*, const char*>>& rows) {
        for (const auto& [label, value] : rows)
            EXPECT_NE(line_with(page, label).find(value), std::string::npos) << label << " -> " << value << "\n" << page;
    }

    fs::path dir_;
    std::string saved_;
};

// The frame's shared blocks on every report: header band, instrumentation, equipment, rated values.
void expect_frame(const std::string& page) {
    // The instrument texts come from the identification reply set by equipment(), split at its
    // commas: "ORVANTA,TQA02,S9876,1.20" gives "Orvanta TQA02", "SN: S9876" and "Firmware: v1.20".
    // The two lines of the notes are looked for separately because a line break parts them.
    for (const char* part : {"14th December 2026 - 19:05:00", "Page 1/1", "Caldrix v2_7", "Instrumentation Details",
                             "Orvanta TQA02", "SN: S9876", "Firmware: v1.20", "Brand: Lumen", "Model: PSU-9",
                             "Serial: S-1", "Signature", "Results", "first", "second"})
        EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
    // A rating typed as a number gains three decimals and its unit, "230" becoming "230.000V" and
    // "-5" becoming "-5.000Hz". Text that is no number, "n/a" or "abc", is printed as typed.
    EXPECT_NE(line_with(page, "Impedance Network ID").find("IMP-3"), std::string::npos);
    EXPECT_NE(line_with(page, "User Rated Voltage").find("230.000V"), std::string::npos);
    EXPECT_NE(line_with(page, "User Rated Current").find("n/a"), std::string::npos);
    EXPECT_NE(line_with(page, "User Rated Frequency").find("-5.000Hz"), std::string::npos);
    EXPECT_NE(line_with(page, "User Rated Power").find("abc"), std::string::npos);
}

TEST_F(SourcePdfReportTest, ADcRippleTestIsOnePageWithItsConfiguration) {
    g_test_kind = KIND_DC_RIPPLE;
    g_dcripple_settings = source_records::dc_ripple();
    // Type 2 is what the report prints as "3 Phase, Full wave"; it is a global of its own, not
    // part of the settings record.
    g_dcripple_type = 2;
    g_num_format_type = NUM_FORMAT_GERMAN;  // the texts keep their points
    export_with(dcripple_export_pdf, "Ripple.pdf");
    EXPECT_EQ(export_outcome_failure(), "");
    const std::string p = page("dcripple_pdf_page");
    expect_frame(p);
    expect_rows(p, {{"DC Voltage", "1.200kV"},
                    {"\nFrequency", "100.000Hz"},
                    {"Test Type", "3 Phase, Full wave"},
                    {"Test Level", "Class X"},
                    {"Ripple Level", "2.5%"},
                    {"Test Duration", "1 h, 30 m, 15 s"},
                    {"Test Notes", "No reset seen"},
                    {"Operator", "Ada"},
                    {"Lab Name", "Lab 2"},
                    {"Location", "Bay 7"}});
    EXPECT_NE(p.find("Test Configuration"), std::string::npos);
    EXPECT_NE(p.find("Pass"), std::string::npos);
    // The lab's fields stand under their heading, before the test's own block.
    const std::size_t conditions = p.find("Operating Conditions");
    // find gives npos, the largest size_t, for a text that is absent, so a missing right-hand text
    // would pass a less-than check. The order checks below count because the rows and the headings
    // have already been looked for.
    ASSERT_NE(conditions, std::string::npos);
    EXPECT_LT(conditions, p.find("Operator"));
    EXPECT_LT(p.find("Location"), p.find("Test Configuration"));
}

TEST_F(SourcePdfReportTest, AVoltageFluctuationTestShowsTheLevelsOfTheSequencesThatRanOnly) {
    g_test_kind = KIND_VOLT_FLUCT;
    g_vfluct_settings = source_records::vfluct();  // Un and Un - 10 % ran, Un + 10 % did not
    // As with the German format above, the expected texts keep their decimal points: "230.000V"
    // and "+8.5%", with no comma.
    g_num_format_type = NUM_FORMAT_FRENCH;
    export_with(vfluct_export_pdf, "Fluct.pdf");
    EXPECT_EQ(export_outcome_failure(), "");
    const std::string p = page("vfluct_pdf_page");
    expect_frame(p);
    expect_rows(p, {{"EUT Type", "Charger"},
                    {"Operation Mode", "n/a"},
                    {"Input Port", "AC mains"},
                    {"Connections", "L+N+PE"},
                    {"Cables", "Shielded"},
                    {"Peripherals", "None"},
                    {"Setup Notes", "Bench 4"},
                    {"General Notes", "Warm start"},
                    {"Operator", "Ada"},
                    {"Lab Name", "Lab 2"},
                    {"Location", "Bay 7"},
                    {"Test Class", "Class 3"},
                    {"Nominal Voltage", "230.000V"},
                    {"\nFrequency", "50.000Hz"},
                    {"Un Test Level", "+/-8%"},
                    {"Un-10% Un Test Level", "+8.5%"},
                    {"Test Notes", "Display reset"}});
    // The sequence that did not run still holds a level of 12 in its record, a value no other
    // field uses, so either text on the page would mean that a disabled sequence was printed.
    EXPECT_EQ(p.find("Un+10%"), std::string::npos);
    EXPECT_EQ(p.find("12%"), std::string::npos);
    EXPECT_NE(p.find("Operating Conditions"), std::string::npos);
    EXPECT_NE(p.find("Fail"), std::string::npos);
}

// The frequency variation report writes its numbers in one stream that keeps the export number
// format and the decimals the rows before left in force.
TEST_F(SourcePdfReportTest, AFrequencyVariationTestKeepsTheReportsNumberStream) {
    g_test_kind = KIND_FREQ_VAR;
    g_fvar_settings = source_records::fvar();
    export_with(fvar_export_pdf, "Fvar.pdf");
    EXPECT_EQ(export_outcome_failure(), "");
    const std::string p = page("fvar_pdf_page");
    expect_frame(p);
    // The record holds the lower limit as a positive 6.0 and the report puts the minus sign before
    // it. Both limits are printed with the three decimals in force at that point, whereas the
    // transition time is a whole number of seconds.
    expect_rows(p, {{"EUT Type", "Charger"},
                    {"Operation Mode", "n/a"},
                    {"Setup Notes", "Bench 4"},
                    {"General Notes", "Warm start"},
                    {"Operator", "Ada"},
                    {"Location", "Bay 7"},
                    {"Test Class", "Class 3"},
                    {"Nominal Voltage", "115.500V"},
                    {"\nFrequency", "60.000Hz"},
                    {"Transition Time", "10s"},
                    {"Fluctuation Upper Limit", "4.000%"},  // three decimals left by the rated voltage
                    {"Fluctuation Lower Limit", "-6.000%"},
                    {"Test Notes", "Clock drifted"}});
    EXPECT_EQ(p.find("Measurement Equipment"), std::string::npos);
    EXPECT_NE(p.find("Operating Conditions"), std::string::npos);
    EXPECT_NE(p.find("Undetermined"), std::string::npos);

    // Without a typed number the stream's five decimals stand, with the format's decimal comma.
    for (char* rated : {g_eut_details.rated_voltage, g_eut_details.rated_frequency}) std::strcpy(rated, "N/A");
    // None of the four ratings is a number now, as equipment() already left current and power as
    // text. No rating sets three decimals, so a limit of 3.0 prints as "3,00000%", while nominal
    // voltage and frequency still show three.
    g_num_format_type = NUM_FORMAT_FRENCH;
    g_fvar_settings.test_class = 0;
    g_fvar_settings.upper_limit = 3.0;
    g_fvar_settings.lower_limit = 3.0;
    g_fvar_settings.nominal_voltage = 230.0;
    g_fvar_settings.frequency = 50.0;
    g_fvar_settings.verdict = 0;
    export_with(fvar_export_pdf, "Fvar.pdf");  // replaces the first
    // page() again expects a single page, so the second export must have replaced the file and not
    // added to it.
    const std::string q = page("fvar_pdf_page_french");
    expect_rows(q, {{"Test Class", "Class 2"},
                    {"Nominal Voltage", "230,000V"},
                    {"\nFrequency", "50,000Hz"},
                    {"Fluctuation Upper Limit", "3,00000%"},
                    {"Fluctuation Lower Limit", "-3,00000%"}});
    // Verdict 0 prints none of the three words, unlike 1, 2 and 3, which the tests above see as
    // "Undetermined", "Pass" and "Fail".
    for (const char* verdict : {"Pass", "Fail", "Undetermined"}) EXPECT_EQ(q.find(verdict), std::string::npos);
}

// A folder that cannot be written fails the export and says so; nothing is left behind.
TEST_F(SourcePdfReportTest, ASaveThatFailsIsReportedNotPassedOff) {
    g_dcripple_settings = source_records::dc_ripple();
    g_vfluct_settings = source_records::vfluct();
    g_fvar_settings = source_records::fvar();
    for (auto report : {dcripple_export_pdf, vfluct_export_pdf, fvar_export_pdf}) {
        // Reset for every report, or the first one's failure would satisfy the check for the other
        // two.
        export_outcome_reset();
        // SetUp creates the test's folder but no "missing" folder inside it, so the file cannot be
        // opened; the export must not create that folder either.
        export_with(report, "missing/Report.pdf");
        EXPECT_NE(export_outcome_failure().find("could not be saved"), std::string::npos) << export_outcome_failure();
        EXPECT_FALSE(fs::exists(dir_ / "missing"));
    }
}

// A source never identified leaves its items empty and the report complete.
TEST_F(SourcePdfReportTest, AnUnidentifiedSourceLeavesItsItemsEmpty) {
    // Has to follow SetUp, where equipment() fills in the reply that this clears.
    g_source_link = ConnectionRecord{};
    g_dcripple_settings = source_records::dc_ripple();
    g_fvar_settings = source_records::fvar();
    for (auto report : {dcripple_export_pdf, fvar_export_pdf}) {
        export_outcome_reset();
        export_with(report, "Unknown.pdf");
        EXPECT_EQ(export_outcome_failure(), "");
        const auto pages = pdf_reading::pages(saved_);
        // Stops here if there is no page, since the checks below index the first one.
        ASSERT_EQ(pages.size(), 1u);
        // The maker's name is printed even without a reply; the model is missing and the firmware
        // label ends at its "v".
        EXPECT_NE(line_with(pages[0], "AC Source").find("Orvanta"), std::string::npos) << pages[0];
        EXPECT_NE(pages[0].find("Firmware: v"), std::string::npos);
        EXPECT_EQ(pages[0].find("TQA02"), std::string::npos);
        // The test's own block is still written after the empty items.
        EXPECT_NE(pages[0].find("Test Notes"), std::string::npos);
    }
}

} // namespace
