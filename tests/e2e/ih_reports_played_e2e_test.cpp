// Harmonics and interharmonics immunity tests run on the bench's AC source, their reports set
// against what the source was told and played: the text export's interharmonic ranges, a Class X
// flat curve in the window, the reports and the test file, and the date every report of a test
// carries once an earlier test's results were cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/neighbour_services.h"
#include "export/export_job.h"
#include "platform/automation/automation.h"
#include "tests/e2e/immunity_bench.h"
#include "tests/e2e/report_dates.h"
#include "tests/export/pdf_reading.h"
#include "tests/immunity/ih_window_fixture.h"
#include "tests/platform/automation_test_support.h"
#include "tests/reports/workbook_report_fixture.h"

namespace {

// The stages run this much faster than real time; report dates stay wall time.
constexpr double kPlayedScale = 100.0;
constexpr int kIhExport = 18946;

class IhPlayedOnBench : public immunity_bench::ImmunityOnBench<ih_test::IhWindowFixture> {
protected:
    void SetUp() override {
        ImmunityOnBench::SetUp();
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r);
            return r.caption == "Clear results" ? IDYES : IDOK;
        });
        start_bench("TQA02", kPlayedScale);
    }
    void TearDown() override {
        ImmunityOnBench::TearDown();
        platform::reset_spreadsheet_install();
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
    }

    static bool reach(int state) {
        return wait_until([state] { return g_ih_stage_state == state; });
    }

    // Class X with only the stage of one box ticked, from the EUT Setup page on to its levels.
    static void class_x_with(int stage_box) {
        choose(18724, IH_CLASS_X);
        for (int id : {18735, 18737, 18739, 18741}) tick(id, id == stage_box);
        press_ih(18703);
    }

    // The flat curve and its overswing run from the Schedule, judged Pass, back on the Schedule;
    // the wall time at which the source took the stage's first command.
    std::time_t run_flat_curve() {
        press_ih(18932);
        const std::size_t from = bench->exchanges(0).size();
        press_ih(18954);
        EXPECT_TRUE(reach(4)) << g_ih_stage_state;
        press_ih(18958);
        EXPECT_TRUE(reach(6)) << g_ih_stage_state;
        choose(18968, 1);
        press_ih(18704);
        const std::vector<sim::Exchange> all = bench->exchanges(0);
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].direction == sim::Exchange::Direction::received && all[i].text == "MODE,IEC61000")
                return std::chrono::system_clock::to_time_t(all[i].time);
        ADD_FAILURE() << "the source was not told to begin the flat curve";
        return 0;
    }

    // Class X with the individual stage alone, on its levels page without any harmonic order: the
    // stage goes straight on to the interharmonic levels.
    static void to_interharmonics_only() {
        class_x_with(18739);
        press_ih(18703);
        ASSERT_EQ(g_ih_page, IH_PAGE_HARMONIC_LEVELS);
        for (int k = 0; k < 25; ++k) type_text(18823 + 4 * k, "N/A");
    }

    // The individual stage run from the Schedule, its interharmonics played and judged Pass; where
    // the source's output record stood when the interharmonics began.
    std::size_t run_interharmonics() {
        press_ih(18949);
        press_ih(18940);
        press_ih(18954);
        EXPECT_TRUE(reach(5)) << g_ih_stage_state;
        const std::size_t mark = bench->output_record(0).size();
        press_ih(18958);
        EXPECT_TRUE(reach(7)) << g_ih_stage_state;
        choose(18968, 1);
        press_ih(18704);
        return mark;
    }

    std::string export_workbook(const std::string& stem) {
        return export_report(true, stem, [] { return press_ih(kIhExport); });
    }
    std::string export_document(const std::string& stem) {
        return export_report(false, stem, [] { return press_ih(kIhExport); });
    }
    std::string export_text(const std::string& stem) {
        export_to(1105, data_dir_ + "/" + stem, [] { return press_ih(kIhExport); });
        std::ifstream in(data_dir_ + "/" + stem + ".txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The workbook's and the document's headers both carry a date within the run that began
    // between `begun` and the source's first command of it.
    void expect_dated_by_run(const std::string& stem, std::time_t begun, std::time_t commanded) {
        SCOPED_TRACE(stem);
        report_dates::expect_dated_between(export_workbook(stem), export_document(stem), begun, commanded);
    }
};

// Class X with only the interharmonics: each range the text export lists is the span of steps the
// source played at that range's voltage, from its first frequency to its last.
TEST_F(IhPlayedOnBench, TheTextExportLabelsEachInterharmonicRangeAsTheSourcePlayedIt) {
    open_ih(KIND_HARM_IMMUNITY);
    to_interharmonics_only();
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    const std::size_t mark = run_interharmonics();
    ASSERT_FALSE(HasFailure());

    struct Span {
        double from, to, volts;
    };
    std::vector<Span> played;
    const std::vector<sim::OutputEvent> record = bench->output_record(0);
    for (std::size_t i = mark; i < record.size(); ++i) {
        if (record[i].shape != "interharmonic" || record[i].components.empty()) continue;
        const sim::OutputComponent& c = record[i].components[0];
        if (played.empty() || std::fabs(played.back().volts - c.volts) > 1e-6) played.push_back({c.frequency, c.frequency, c.volts});
        else played.back().to = c.frequency;
    }
    ASSERT_EQ(played.size(), 5u) << record_text();

    const std::string text = export_text("ih_ranges");
    const std::size_t section = text.find("\"Individual Harmonics and Interharmonics\"");
    ASSERT_NE(section, std::string::npos) << text;
    const std::string lines = text.substr(section, text.find("\"Results\"", section) - section);
    const std::regex range(R"re("Range +([0-9,.]+) to +([0-9,.]+)" *\t([0-9.]+)%)re");
    const auto number = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        return std::stod(s);
    };
    std::vector<Span> labelled;
    for (std::sregex_iterator m(lines.begin(), lines.end(), range), end; m != end; ++m)
        labelled.push_back({number((*m)[1]), number((*m)[2]), number((*m)[3]) / 100.0 * 230.0});
    ASSERT_EQ(labelled.size(), played.size()) << lines;
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_NEAR(labelled[i].from, played[i].from, 0.05) << i << "\n" << lines;
        EXPECT_NEAR(labelled[i].to, played[i].to, 0.05) << i << "\n" << lines;
        EXPECT_NEAR(labelled[i].volts, played[i].volts, 0.006) << i;
    }
}

// Class X at 60 Hz with the interharmonics only and ranges 2 to 5 unticked: the source plays the
// first range alone, and the text export says the others were not tested, as the document and
// the workbook do, never with a level below zero.
TEST_F(IhPlayedOnBench, InterharmonicRangesLeftUntickedReadNotTestedInTheTextExportAsElsewhere) {
    open_ih(KIND_HARM_IMMUNITY);
    choose(18730, 1);
    to_interharmonics_only();
    for (int range = 1; range < 5; ++range) tick(18800 + 4 * range, false);
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    const std::size_t mark = run_interharmonics();
    ASSERT_FALSE(HasFailure());
    double highest = 0;
    const std::vector<sim::OutputEvent> record = bench->output_record(0);
    for (std::size_t i = mark; i < record.size(); ++i)
        if (record[i].shape == "interharmonic" && !record[i].components.empty())
            highest = std::max(highest, record[i].components[0].frequency);
    EXPECT_GT(highest, 0.0) << record_text();
    EXPECT_LE(highest, 120.0) << record_text();

    const std::string text = export_text("ih_unticked");
    const std::size_t section = text.find("\"Individual Harmonics and Interharmonics\"");
    ASSERT_NE(section, std::string::npos) << text;
    // Whatever the number format groups the thousands with.
    std::string lines = text.substr(section, text.find("\"Results\"", section) - section);
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](char c) { return c == ',' || c == ' '; }), lines.end());
    const std::string first = "\"Range20.0to120.0\"\t";
    const std::size_t tested = lines.find(first);
    ASSERT_NE(tested, std::string::npos) << lines;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(lines[tested + first.size()]))) << lines;
    for (const char* range : {"\"Range120.0to600.0\"", "\"Range600.0to900.0\"", "\"Range900.0to1200.0\"",
                              "\"Range1200.0to2400.0\""})
        EXPECT_NE(lines.find(std::string(range) + "\tN/A\n"), std::string::npos) << range << "\n" << lines;
    EXPECT_EQ(lines.find("-1.0"), std::string::npos) << lines;

    const std::vector<std::string> pages = pdf_reading::pages(export_document("ih_unticked"));
    ASSERT_FALSE(pages.empty());
    for (const char* range : {"120.00Hz to 600.00Hz", "600.00Hz to 900.00Hz", "900.00Hz to 1200.00Hz",
                              "1200.00Hz to 2400.00Hz"}) {
        std::string row;
        for (const std::string& page : pages)
            if (row.empty()) row = pdf_reading::line_with(page, range);
        EXPECT_NE(row.find("N/A"), std::string::npos) << range << "\n" << pages.back();
    }
}

// H2 at 3.25 % and the first interharmonic range at 2.75 %, to the hundredth: the text export
// gives each level as the source played it and as the document says it, never rounded to a
// tenth below or above it.
TEST_F(IhPlayedOnBench, TheTextExportGivesEachLevelAsPlayedAndAsTheDocumentSaysIt) {
    open_ih(KIND_HARM_IMMUNITY);
    to_interharmonics_only();
    type_text(18823, "3.25");  // H2
    type_text(18801, "2.75");  // 16 Hz to 100 Hz
    for (int range = 1; range < 5; ++range) tick(18800 + 4 * range, false);
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    run_interharmonics();
    ASSERT_FALSE(HasFailure());
    double h2_volts = 0, interharmonic_volts = 0;
    for (const sim::OutputEvent& e : bench->output_record(0))
        for (const sim::OutputComponent& c : e.components) {
            if (e.shape == "harmonics" && c.order == 2) h2_volts = c.volts;
            if (e.shape == "interharmonic") interharmonic_volts = c.volts;
        }
    EXPECT_NEAR(h2_volts, 7.475, 0.001) << record_text();
    EXPECT_NEAR(interharmonic_volts, 6.33, 0.001) << record_text();

    const std::string text = export_text("ih_hundredths");
    const std::regex h2(R"re("Harmonic 2" *\t([0-9.]+)%\n)re");
    const std::regex range(R"re("Range +16\.0 to +100\.0" *\t([0-9.]+)%\n)re");
    std::smatch h2_level, range_level;
    ASSERT_TRUE(std::regex_search(text, h2_level, h2)) << text;
    ASSERT_TRUE(std::regex_search(text, range_level, range)) << text;
    EXPECT_NEAR(std::stod(h2_level[1]) / 100.0 * 230.0, h2_volts, 0.005) << text;
    EXPECT_NEAR(std::stod(range_level[1]) / 100.0 * 230.0, interharmonic_volts, 0.005) << text;

    std::string document;
    for (const std::string& page : pdf_reading::pages(export_document("ih_hundredths"))) document += page;
    EXPECT_NE(document.find("(" + h2_level[1].str() + "%)"), std::string::npos) << document;
    EXPECT_NE(pdf_reading::line_with(document, "16.00Hz to 100.00Hz").find("(" + range_level[1].str() + "%)"),
              std::string::npos)
        << document;
}

// The source takes the flat curve in whole percents: a fraction is refused with a message saying
// so; the whole level typed is what the page shows, the source is told and plays, every report
// says and the test file brings back.
TEST_F(IhPlayedOnBench, AClassXFlatCurveIsShownPlayedAndReportedAtTheWholePercentTheSourceTakes) {
    open_ih(KIND_HARM_IMMUNITY);
    class_x_with(18735);
    ASSERT_EQ(g_ih_page, IH_PAGE_LEVELS);
    type_text(18747, "92.7");
    press_ih(18747, EN_UPDATE);
    EXPECT_EQ(text(18745), "N/A");
    boxes.clear();
    press_ih(18703);
    EXPECT_EQ(g_ih_page, IH_PAGE_LEVELS);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Invalid Flat Curve level, Set a whole percent between 70% and 99%");
    ASSERT_TRUE(platform::render_message_box_png(boxes[0], "ih_flat_curve_fraction_refused_box.png"));
    type_text(18747, "92");
    press_ih(18747, EN_UPDATE);
    EXPECT_EQ(text(18745), "1.02702");
    press_ih(18703);
    press_ih(18704);
    ASSERT_EQ(g_ih_page, IH_PAGE_LEVELS);
    EXPECT_EQ(text(18747), "92.0");
    press_ih(18703);
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);

    press_ih(18949);
    const std::size_t sent = bench->commands(0).size();
    const std::size_t mark = bench->output_record(0).size();
    run_flat_curve();
    const std::vector<std::string> commands = bench->commands(0);
    EXPECT_NE(std::find(commands.begin() + static_cast<std::ptrdiff_t>(sent), commands.end(), "IEC413,flat,classx,92"),
              commands.end());
    int flats = 0;
    const std::vector<sim::OutputEvent> record = bench->output_record(0);
    for (std::size_t i = mark; i < record.size(); ++i) {
        if (record[i].shape != "flat") continue;
        ++flats;
        EXPECT_EQ(record[i].flat_percent, 92.0);
    }
    EXPECT_EQ(flats, 1) << record_text();

    const std::string book = export_workbook("ih_flat");
    // The workbook holds the level as a percentage, as the spreadsheet reads "92.00%".
    EXPECT_EQ(workbook_cell::value(automation_test::read_back(book), "Harmonic Combination!D16"), "n 0.92");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(book);
    const std::vector<std::string> pages = pdf_reading::pages(export_document("ih_flat"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pdf_reading::line_with(pages[0], "Overswing Percentage").find("92%"), std::string::npos) << pages[0];
    EXPECT_NE(export_text("ih_flat").find("\"Voltage Level\"               \t92.00%\n"), std::string::npos);

    const std::string saved = data_dir_ + "/ih_flat";
    export_to(1149, saved, [] { return press_ih(kIhExport); });
    SendMessageA(ui_ih_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    open_saved_without_source(saved + ".vovava");
    ASSERT_TRUE(IsWindowVisible(ui_ih_window()));
    EXPECT_EQ(g_immunity_settings.HarmCombTLevel, 92.0);
}

// A Class 2 test run and cleared by going back to the set-up, a Class X test run 25 minutes later
// (here seconds) in its place, then a new Class 1 test whose sweep was stopped on its way: each
// test's reports carry the date of its own first stage run, never one of a cleared or stopped run.
TEST_F(IhPlayedOnBench, EachTestsReportsAreDatedByTheFirstRunOfItsOwnResults) {
    open_ih(KIND_HARM_IMMUNITY);
    set_up(IH_CLASS_2);
    press_ih(18949);
    const std::time_t cleared = run_flat_curve();
    press_ih(18704);  // "Clear results", answered Yes
    ASSERT_EQ(g_ih_page, IH_PAGE_HARMONIC_LEVELS);
    press_ih(18704);
    press_ih(18704);
    class_x_with(18735);
    press_ih(18703);
    press_ih(18703);
    ASSERT_EQ(g_ih_page, IH_PAGE_SCHEDULE);
    press_ih(18949);
    const std::time_t class_x_begun = std::time(nullptr);
    const std::time_t class_x = run_flat_curve();
    ASSERT_GT(class_x_begun, cleared);
    expect_dated_by_run("ih_class_x", class_x_begun, class_x);

    SendMessageA(ui_ih_window(), WM_CLOSE, 0, 0);
    deliver_posted();
    g_source_link.connected = 1;  // as the wizard's source page leaves it for the next test
    open_ih(KIND_HARM_IMMUNITY);
    set_up(IH_CLASS_1);
    press_ih(18949);
    const std::time_t class_1_begun = std::time(nullptr);
    const std::time_t class_1 = run_flat_curve();
    press_ih(18936);
    press_ih(18954);
    ASSERT_TRUE(reach(2));
    press_ih(18953);
    EXPECT_EQ(g_ih_stage_state, 0);
    press_ih(18704);
    EXPECT_EQ(text(18935), "Pending...");
    expect_dated_by_run("ih_class_1", class_1_begun, class_1);
}

}  // namespace
