// The flicker Excel report built from the records a flicker and inrush run leave, read back with a
// real workbook reader.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_window.h"
#include "app/neighbour_services.h"
#include "comms/connection_record.h"
#include "comms/source_settings.h"
#include "export/excel_automation.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"
#include "export/text_exports.h"
#include "graphs/flicker_graph_state.h"
#include "panes/inrush_data.h"
#include "platform/automation/automation.h"
#include "platform/platform.h"
#include "testrun/flicker_records.h"
#include "testrun/flicker_run.h"
#include "testrun/flicker_verdicts.h"
#include "tests/export/pdf_reading.h"
#include "tests/reports/printed_pages.h"
#include "tests/platform/automation_test_support.h"
#include "tests/reports/flicker_verdict_periods.h"
#include "tests/reports/typed_ratings.h"
#include "wizard/eut_details.h"
#include "tests/reports/workbook_report_fixture.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;
using automation_test::line_of;
using automation_test::read_back;

class FlickerExcelReportTest : public WorkbookReportTest {
protected:
    void SetUp() override {
        WorkbookReportTest::SetUp();
        g_test_kind = KIND_FLICKER_2013;
        g_flicker_settings = FlickerSettings{};
        g_flicker_settings.PLT = 12;
        g_flicker_settings.MeasureMode = 2;
        g_eut_details = {};
        g_analyser_link = ConnectionRecord{};
        std::strcpy(g_analyser_link.id_reply, "ORVANTA,LMQ5531,A1234,v3.10");
    g_analyser_link.model = MODEL_LMQ55;
        g_source_settings = SourceSettings{};
        for (auto& d : g_flicker_phase_data) d = FlickerPhaseData{};
        g_flicker_cancelled = false;
        g_flicker_invalid = false;
        export_outcome_reset();
    }

    void TearDown() override {
        g_inrush_summary = InrushSummary{};
        g_inrush_eval_current = g_inrush_eval_ripple = 0.0;
        g_analyser_link = ConnectionRecord{};
        WorkbookReportTest::TearDown();
    }

    // Phase 1 with one completed period and two inrush tests: a page of each kind.
    static void one_period_and_two_inrush_tests() {
        g_inrush_summary.test_count = 2;
        g_flicker_settings.PLT = 1;
        g_flicker_phase_data[0].pst_list.resize(1);
        g_flicker_phase_data[0].pst_list[0].samples.resize(1);
        g_flicker_phase_data[0].pst_list[0].sample_count = 1;
        g_flicker_phase_data[0].current_period = 1;
    }

    // The verdict each report gives the phase: the PDF's results band, the workbook's Results row
    // and the text export's status of each of its results rows.
    struct Verdicts {
        std::string pdf, workbook;
        std::vector<std::string> text;
        std::string pdf_path, book_path;
    };
    Verdicts verdicts(int phase) {
        Verdicts v;
        const std::string number = std::to_string(phase + 1);
        // A name taken would send each report to a new one: the reports of an earlier case go first.
        for (const char* kept : {"Verdict_ph", "Inrush_ph"})
            fs::remove(dir_ / (kept + number + (kept[0] == 'V' ? ".pdf" : ".xlsx")));
        ExportJob job;
        std::snprintf(job.path, sizeof job.path, "%s", (dir_ / "Verdict.pdf").c_str());
        flicker_export_pdf(&job, TestDate{}, ExportOptions{}, nullptr, phase);
        v.pdf_path = (dir_ / ("Verdict_ph" + number + ".pdf")).string();
        const auto pages = pdf_reading::page_words(v.pdf_path);
        EXPECT_FALSE(pages.empty()) << export_outcome_failure();
        if (!pages.empty()) v.pdf = pdf_reading::results_band_text(pages[0]);

        v.book_path = export_phase(phase, false);
        for (const std::string& l : read_back(v.book_path))
            if (l.rfind("cell Caldrix Report!F", 0) == 0 && l.find(" s 'Phase" + number + ": ") != std::string::npos)
                v.workbook = l.substr(l.find("'") + 1, l.rfind("'") - l.find("'") - 1);

        const std::string text = (dir_ / "Verdict.txt").string();
        EXPECT_TRUE(export_flicker_text(text.c_str()));
        std::ifstream in(text);
        bool results = false;
        for (std::string l; std::getline(in, l);) {
            if (!results) {
                results = l.rfind("\"RESULT NO\"", 0) == 0;
                continue;
            }
            if (l.empty()) break;
            std::istringstream cells(l);
            std::string period, row_phase, status;
            std::getline(cells, period, '\t');
            std::getline(cells, row_phase, '\t');
            std::getline(cells, status, '\t');
            if (std::stoi(row_phase) != phase + 1) continue;
            status.erase(status.find_last_not_of(' ') + 1);
            v.text.push_back(status);
        }
        return v;
    }

    std::vector<std::string> books_;  // workbooks kept for the spreadsheet application to open

    std::string export_phase(int phase, bool read_only, bool single = false) {
        ExportOptions o;
        o.read_only = read_only;
        o.single_worksheet = single;
        const std::u16string path = (dir_ / "Inrush.xlsx").u16string();
        std::copy(path.begin(), path.end(), o.excel_save_path);
        flicker_export_excel(nullptr, 0, ExportSeriesPair{}, TestDate{}, o, 1, nullptr, phase);
        return (dir_ / ("Inrush_ph" + std::to_string(phase + 1) + ".xlsx")).string();
    }
};

// A phase with inrush tests but no flicker period: the report sheet and the inrush sheet, built
// without one refused call (the key's lines included), protected and marked final.
TEST_F(FlickerExcelReportTest, AnInrushOnlyWorkbookHasTheInrushSheetAndNoRefusedCall) {
    g_inrush_summary.test_count = 3;
    for (int j = 0; j < 3; ++j) g_inrush_summary.dmax[0][j] = 1.0 + j;
    g_inrush_summary.lowest_test[0] = 0;
    g_inrush_summary.highest_test[0] = 2;
    const std::string saved = export_phase(0, true);
    EXPECT_EQ(export_outcome_failure(), "");
    EXPECT_EQ(g_excel_error_count, 0);
    ASSERT_TRUE(fs::exists(saved));
    const auto lines = read_back(saved);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report|Inrush Results");
    EXPECT_EQ(line_of(lines, "final "), "final yes");
    EXPECT_NE(line_of(lines, "sheet Inrush Results protected=1"), "");
    EXPECT_NE(value(lines, "Caldrix Report!G1").find("Page 1/2"), std::string::npos);
    // The earlier edition shows no flicker value of an inrush-only phase.
    for (const char* cell : {"F16", "F17", "F29", "F30", "F31"})
        EXPECT_EQ(value(lines, std::string("Caldrix Report!") + cell), "s 'N/A - Inrush Test Only'") << cell;
    EXPECT_EQ(value(lines, "Caldrix Report!F32"), "s '2.0000% (Limit: 4.0%)'");  // the middle test alone
    EXPECT_EQ(value(lines, "Caldrix Report!F43"), "s 'Phase1: PASS - INCOMPLETE'");
    EXPECT_EQ(value(lines, "Inrush Results!J13"), "s 'Lowest'");
    EXPECT_EQ(value(lines, "Inrush Results!J15"), "s 'Highest'");
    // The first test is the lowest: no test counts yet, so there is no running average to show.
    EXPECT_EQ(value(lines, "Inrush Results!G13"), "s 'N/A'");
    EXPECT_EQ(value(lines, "Inrush Results!G14"), "n 2");
    // Under "Key" a dashed line, like under the other key cells.
    EXPECT_NE(line_of(lines, "cell Inrush Results!A18 ").find("border=medium,medium,dashed,"), std::string::npos)
        << line_of(lines, "cell Inrush Results!A18 ");
}

// "Single worksheet": every page on the report sheet, each beside the one before.
TEST_F(FlickerExcelReportTest, ASingleWorksheetPutsEachPageBesideTheReport) {
    one_period_and_two_inrush_tests();
    const std::string saved = export_phase(0, false, true);
    g_flicker_phase_data[0] = FlickerPhaseData{};
    EXPECT_EQ(export_outcome_failure(), "");
    EXPECT_EQ(g_excel_error_count, 0);
    const auto lines = read_back(saved);
    EXPECT_EQ(line_of(lines, "sheets "), "sheets Caldrix Report");
    EXPECT_NE(value(lines, "Caldrix Report!U1").find("Page 2/4"), std::string::npos);   // inrush, from P
    EXPECT_NE(value(lines, "Caldrix Report!AH1").find("Page 3/4"), std::string::npos);  // results, from AC
    EXPECT_EQ(value(lines, "Caldrix Report!AC11"), "s 'Flicker Test Results'");
    EXPECT_NE(value(lines, "Caldrix Report!AU1").find("Page 4/4"), std::string::npos);  // graph, from AP
    EXPECT_NE(line_of(lines, "image Caldrix Report from=AP12"), "");
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

// A period and two inrush tests on each paper, on sheets of their own and beside the report in one
// worksheet: every page the header bands count prints on a sheet of the paper of its own, whole.
TEST_F(FlickerExcelReportTest, EveryPagePrintsOnTheSheetOfPaperItsHeaderCounts) {
    one_period_and_two_inrush_tests();
    const struct {
        const char* name;
        int page_format;
        bool one_worksheet;
        const char* paper;
    } papers[] = {{"A4", PAGE_A4, false, "A4"}, {"Letter", PAGE_LETTER, false, "letter"}, {"OneSheet", PAGE_A4, true, "A4"}};
    std::vector<printed_pages::Book> books;
    for (const auto& p : papers) {
        ExportOptions o;
        o.page_format = p.page_format;
        o.single_worksheet = p.one_worksheet ? 1 : 0;
        const std::u16string path = (dir_ / (std::string(p.name) + ".xlsx")).u16string();
        std::copy(path.begin(), path.end(), o.excel_save_path);
        flicker_export_excel(nullptr, 0, ExportSeriesPair{}, TestDate{5, 7, 9, 14, 8, 123, 0, 0, 0}, o, 1, nullptr, 0);
        books.push_back({(dir_ / (std::string(p.name) + "_ph1.xlsx")).string(), p.paper});
    }
    g_flicker_phase_data[0] = FlickerPhaseData{};
    EXPECT_EQ(export_outcome_failure(), "");
    for (const std::string& pdf : printed_pages::print_each_page_on_its_own_paper(books, dir_.string(), "14th September")) {
        if (!pdf.empty()) {
            EXPECT_EQ(pdf_reading::page_count(pdf), 4) << "the report, inrush, results and graph pages";
        }
    }
}

// The widest numbers a period and the inrush switchings give read whole where the spreadsheet
// application prints them, on every paper: never "###" for a column too narrow for its value.
TEST_F(FlickerExcelReportTest, EveryNumberReadsWholeWhenPrintedOnEveryPaper) {
    g_flicker_settings.PLT = 1;
    FlickerPhaseData& d = g_flicker_phase_data[0];
    d.pst_list.assign(1, PstEntry{});
    FlickerResultRecord r;
    r.dc = 12.34567;
    r.dmax = 23.45678;
    r.tmax = 123.45678;  // a period's seconds above the dc limit
    d.pst_list[0].samples = {r};
    d.pst_list[0].sample_count = 1;
    d.current_period = 1;
    const ExportSeriesPair series{{12.34567}, {10.12345}};
    g_flicker_series[0] = series;
    g_inrush_summary.test_count = 24;
    for (int j = 0; j < 24; ++j) g_inrush_summary.dmax[0][j] = 20.0 + j + 0.12345;
    g_inrush_summary.lowest_test[0] = 0;
    g_inrush_summary.highest_test[0] = 23;
    const struct {
        const char* name;
        int page_format;
    } papers[] = {{"A4", PAGE_A4},
                  {"Letter", PAGE_LETTER},
                  {"Japanese", PAGE_JAPANESE_A4_OPTION_2},
                  {"JapaneseFirst", PAGE_JAPANESE_A4_OPTION_1},
                  {"Korean", PAGE_KOREAN_A4}};  // the narrowest columns
    std::vector<std::string> books;
    for (const auto& p : papers) {
        ExportOptions o;
        o.page_format = p.page_format;
        const std::u16string path = (dir_ / (std::string(p.name) + ".xlsx")).u16string();
        std::copy(path.begin(), path.end(), o.excel_save_path);
        flicker_export_excel(nullptr, 0, series, TestDate{}, o, 1, nullptr, 0);
        books.push_back((dir_ / (std::string(p.name) + "_ph1.xlsx")).string());
    }
    EXPECT_EQ(export_outcome_failure(), "");
    const std::vector<std::string> pdfs = printed_pages::print(books, dir_.string());
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        if (pdfs[i].empty()) continue;
        SCOPED_TRACE(papers[i].name);
        const std::vector<std::string> pages = pdf_reading::pages(pdfs[i]);
        std::string printed;
        for (const std::string& page : pages) printed += page;
        EXPECT_EQ(printed.find("###"), std::string::npos) << printed;
        for (const char* number : {"12.34567", "23.45678", "123.45678", "10.12345", "43.12345"})
            EXPECT_NE(printed.find(number), std::string::npos) << number;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            if (pages[k].find("Flicker Test Results") == std::string::npos) continue;
            EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdfs[i], static_cast<int>(k) + 1,
                                                            std::string("flicker_workbook_numbers_") + papers[i].name));
        }
    }
}

TEST_F(FlickerExcelReportTest, TooManyRefusedCallsEndTheWorkbookWithAMessageNotASuccess) {
    // One completed period, whose graph cannot be drawn where the pictures folder is a file.
    g_flicker_settings.PLT = 1;
    g_flicker_phase_data[0].pst_list.resize(1);
    g_flicker_phase_data[0].pst_list[0].samples.resize(1);
    g_flicker_phase_data[0].pst_list[0].sample_count = 1;
    g_flicker_phase_data[0].current_period = 1;
    std::FILE* blocker = std::fopen((dir_ / "Pictures").c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    std::snprintf(g_logo_path, sizeof g_logo_path, "%s", (dir_ / "missing.bmp").c_str());  // each logo is refused
    platform::SpreadsheetInstall install;
    install.curver = "Excel.Application.16";  // two refused clearing passes on a one-sheet workbook
    platform::set_spreadsheet_install(install);
    const std::string saved = export_phase(0, false);
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_NE(export_outcome_failure(), "");
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().caption, "Excel error");
    EXPECT_EQ(boxes_.back().text,
              "Too many errors exporting to Excel.\nPhase 1's Excel Export has been cancelled. Please try again");
    g_flicker_phase_data[0] = FlickerPhaseData{};
}

// What a start abandoned at its filter wait leaves after an earlier test failed: the test cleared,
// nothing measured, no phase judged. Neither report judges the phase or words a placeholder as a
// value: both read "NO RESULTS" and "N/A" alike.
TEST_F(FlickerExcelReportTest, APhaseNeverMeasuredReadsNoResultsAndNAInBothReports) {
    g_flicker_settings.PLT = 2;
    g_flicker_phase_verdict[0] = FLICKER_FAIL;  // the earlier test's
    std::string reason;
    ASSERT_TRUE(flicker_records_clear(&reason)) << reason;

    ExportJob job;
    std::snprintf(job.path, sizeof job.path, "%s", (dir_ / "Never.pdf").c_str());
    flicker_export_pdf(&job, TestDate{}, ExportOptions{}, nullptr, 0);
    EXPECT_EQ(export_outcome_failure(), "");
    const std::string pdf = (dir_ / "Never_ph1.pdf").string();
    const auto pages = pdf_reading::pages(pdf);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("Phase1: NO RESULTS"), std::string::npos) << pages[0];
    EXPECT_NE(pdf_reading::line_with(pages[0], "Rated Voltage").find("Measured: N/A"), std::string::npos);
    for (const char* label : {"D max", "T max", "DC max"}) {
        const std::string line = pdf_reading::line_with(pages[0], label);
        EXPECT_NE(line.find("N/A"), std::string::npos) << line;
        EXPECT_EQ(line.find("-1"), std::string::npos) << line;
    }
    EXPECT_EQ(pages[1].find("FAIL"), std::string::npos) << pages[1];
    EXPECT_EQ(pages[1].find("0.00000"), std::string::npos) << "no reading, no value: " << pages[1];
    EXPECT_NE(pages[1].find("NO RESULTS"), std::string::npos) << pages[1];
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, "flicker_pdf_never_measured"));
    EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 2, "flicker_pdf_never_measured_data"));

    const std::string saved = export_phase(0, false);
    EXPECT_EQ(export_outcome_failure(), "");
    const auto lines = read_back(saved);
    auto row_of = [&](const std::string& label) {
        const std::string head = "cell Caldrix Report!A";
        for (const std::string& l : lines)
            if (l.rfind(head, 0) == 0 && l.find(" s '" + label + "' ") != std::string::npos)
                return l.substr(head.size(), l.find(' ', head.size()) - head.size());
        return std::string("0");
    };
    EXPECT_EQ(value(lines, "Caldrix Report!F" + row_of("Results")), "s 'Phase1: NO RESULTS'");
    EXPECT_EQ(look(lines, "Caldrix Report!F" + row_of("Results")).find("font=D75349"), std::string::npos)
        << "not in the failure's red";
    EXPECT_EQ(value(lines, "Caldrix Report!J" + row_of("Rated Voltage")), "s 'N/A'");
    for (const char* label : {"D max", "T max", "DC max"})
        EXPECT_EQ(value(lines, "Caldrix Report!F" + row_of(label)), "s 'N/A'") << label;
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(saved);
}

// Each rating as typed where it is no one number, as a number where it is one, in the PDF and the
// workbook alike.
TEST_F(FlickerExcelReportTest, ARatingIsANumberOnlyWhereTheWholeTextIsOne) {
    typed_ratings::type_ratings(g_eut_details);
    one_period_and_two_inrush_tests();
    ExportJob job;
    std::snprintf(job.path, sizeof job.path, "%s", (dir_ / "Ratings.pdf").c_str());
    flicker_export_pdf(&job, TestDate{}, ExportOptions{}, nullptr, 0);
    EXPECT_EQ(export_outcome_failure(), "");
    const auto pages = pdf_reading::pages((dir_ / "Ratings_ph1.pdf").string());
    ASSERT_FALSE(pages.empty());
    const auto lines = read_back(export_phase(0, false));
    for (const typed_ratings::Rating& r : typed_ratings::kRatings) {
        EXPECT_NE(pdf_reading::line_with(pages[0], r.label).find(std::string("User: ") + r.printed), std::string::npos)
            << pages[0];
        const std::string row = typed_ratings::labelled_row(lines, "Caldrix Report", r.label);
        EXPECT_EQ(value(lines, "Caldrix Report!F" + row), std::string("s '") + r.printed + "'") << r.label;
    }
}

// Every cause of doubt marks the phase's verdict "INVALID" in the PDF and the workbook alike, and
// where none holds neither marks it; the text export's rows give each period's own status, which
// a doubt about the phase's verdict does not mark.
TEST_F(FlickerExcelReportTest, EveryReportMarksAVerdictInDoubtByOneRule) {
    constexpr const char* kThreePhases = "ORVANTA,LMQ5531,A1234,v3.10";
    struct Case {
        const char* name;
        int switchings;
        double eval_current;  // 0: no inrush evaluation
        bool stopped;
        const char* analyser;
        int kind, phase;
        bool marked;
    } const cases[] = {
        {"nothing in doubt", 0, 0.0, false, kThreePhases, KIND_FLICKER_2013, 0, false},
        {"inrush switchings stopped short", 10, 0.0, false, kThreePhases, KIND_FLICKER_2013, 0, true},
        {"stopped short, an evaluation exempts", 10, 12.0, false, kThreePhases, KIND_FLICKER_2013, 0, false},
        {"every switching made", 24, 0.0, false, kThreePhases, KIND_FLICKER_2013, 0, false},
        {"the test stopped early", 0, 0.0, true, kThreePhases, KIND_FLICKER_2013, 0, true},
        {"a phase the analyser lacks", 0, 0.0, false, "ORVANTA,LMQ5511,A1234,v3.10", KIND_FLICKER_2013_3PH, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_test_kind = c.kind;
        g_flicker_settings.PLT = 2;
        for (int p = 0; p < flicker_phase_count(c.kind); ++p) {
            FlickerPhaseData& d = g_flicker_phase_data[p];
            d.pst_list.assign(2, PstEntry{});
            for (PstEntry& e : d.pst_list) {
                e.samples.resize(1);
                e.sample_count = 1;
            }
            d.current_period = 2;
            g_flicker_series[p] = {{0.5, 0.5}, {0.4, 0.4}};
            g_flicker_phase_verdict[p] = FLICKER_PASS;
        }
        g_flicker_cancelled = c.stopped;
        g_inrush_summary = InrushSummary{};
        g_inrush_summary.test_count = c.switchings;
        g_inrush_eval_current = c.eval_current;
        std::strcpy(g_analyser_link.id_reply, c.analyser);
        const std::string number = std::to_string(c.phase + 1);
        const auto marked = [](const std::string& verdict) { return verdict.find("INVALID - ") != std::string::npos; };

        const Verdicts v = verdicts(c.phase);
        EXPECT_EQ(v.pdf.rfind("Phase" + number + ": ", 0), 0u) << v.pdf;
        EXPECT_EQ(marked(v.pdf), c.marked) << v.pdf;
        EXPECT_NE(v.workbook, "");
        EXPECT_EQ(marked(v.workbook), c.marked) << v.workbook;
        EXPECT_EQ(v.text.size(), 2u);
        for (const std::string& status : v.text) EXPECT_EQ(status, "\"PASS\"") << "the period's own status";
        fs::remove(v.pdf_path);
        fs::remove(v.book_path);
    }
}

// Whatever the phase came to, its PDF, its workbook and the window's verdict box give it in the
// same words: what failed, a pass on a lower supply impedance, a failed inrush test beside a passed
// one; the text export's rows give each period what it failed on its own values.
TEST_F(FlickerExcelReportTest, EveryReportAndTheWindowGiveTheVerdictInTheSameWords) {
    struct Case {
        const char* name;
        int code;
        double dmax;       // of each period's reading, against the 4 % limit
        bool zmax_done;
        double inrush_dmax;  // of each of the 24 switchings; 0: none made
        const char* verdict;
        const char* rows;  // each period's status
    } const cases[] = {
        {"dmax failed", FLICKER_FAIL_DMAX, 5.0, false, 0.0, "FAIL DMAX", "FAIL DMAX"},
        {"dmax failed, a Zmax calculated", FLICKER_FAIL_DMAX, 5.0, true, 0.0, "PASS*", "FAIL DMAX"},
        {"passed beside failed inrush switchings", FLICKER_PASS, 1.0, false, 6.0, "FAIL INRUSH", "PASS"},
        {"passed beside passed inrush switchings", FLICKER_PASS, 1.0, false, 2.0, "PASS", "PASS"},
    };
    g_test_kind = KIND_FLICKER_2013;  // judges its own dc and Tmax, whatever the switchings gave
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_flicker_settings.PLT = 2;
        FlickerPhaseData& d = g_flicker_phase_data[0];
        d = FlickerPhaseData{};
        d.pst_list.assign(2, PstEntry{});
        for (PstEntry& e : d.pst_list) {
            FlickerResultRecord r;
            r.dmax = c.dmax;
            e.samples = {r};
            e.sample_count = 1;
        }
        d.current_period = 2;
        g_flicker_series[0] = {{0.5, 0.5}, {0.4, 0.4}};
        g_flicker_phase_verdict[0] = c.code;
        g_flicker_zmax_done[0] = c.zmax_done;
        g_flicker_zmax[0] = 0.25;
        g_inrush_summary = InrushSummary{};
        if (c.inrush_dmax > 0.0) {
            g_inrush_summary.test_count = 24;
            for (double& v : g_inrush_summary.dmax[0]) v = c.inrush_dmax;
            g_inrush_summary.highest_test[0] = 23;
        }
        const std::string expected = std::string("Phase1: ") + c.verdict;
        const Verdicts v = verdicts(0);
        EXPECT_EQ(v.pdf, expected);
        EXPECT_EQ(v.workbook, expected);
        ASSERT_EQ(v.text.size(), 2u);
        for (const std::string& status : v.text) EXPECT_EQ(status, "\"" + std::string(c.rows) + "\"");
        EXPECT_EQ(flicker_verdict_box_text(0), expected) << "the window's verdict box";
        fs::remove(v.pdf_path);
        fs::remove(v.book_path);
    }
    g_flicker_zmax_done[0] = false;
}

// One inrush switching leaves nothing to average beside its extremes: every report reads N/A where
// the window does, never an average of 0, judges no inrush result on it, and lists no switching
// that was never made.
TEST_F(FlickerExcelReportTest, OneInrushSwitchingHasNoAverageInAnyReport) {
    for (const bool inrush_only : {false, true}) {
        SCOPED_TRACE(inrush_only ? "inrush switchings alone" : "beside a passed flicker test");
        g_flicker_settings.PLT = 2;
        FlickerPhaseData& d = g_flicker_phase_data[0];
        d = FlickerPhaseData{};
        g_flicker_series[0] = {};
        g_flicker_phase_verdict[0] = FLICKER_NO_RESULTS;
        if (!inrush_only) {
            d.pst_list.assign(2, PstEntry{});
            for (PstEntry& e : d.pst_list) {
                e.samples.resize(1);
                e.sample_count = 1;
            }
            d.current_period = 2;
            g_flicker_series[0] = {{0.5, 0.5}, {0.4, 0.4}};
            g_flicker_phase_verdict[0] = FLICKER_PASS;
        }
        g_inrush_summary = InrushSummary{};
        g_inrush_summary.test_count = 1;
        g_inrush_summary.dmax[0][0] = 3.2;  // both the lowest and the highest switching
        const Verdicts v = verdicts(0);
        EXPECT_EQ(v.pdf, inrush_only ? "Phase1: NO RESULTS - INCOMPLETE" : "Phase1: INVALID - PASS");
        EXPECT_EQ(v.workbook, v.pdf);

        const auto pages = pdf_reading::pages(v.pdf_path);
        ASSERT_GE(pages.size(), 2u);
        const std::string test_row = pdf_reading::line_with(pages[0], "Inrush Test");
        EXPECT_NE(test_row.find("N/A"), std::string::npos) << test_row;
        EXPECT_EQ(test_row.find("0.0000"), std::string::npos) << test_row;
        if (!inrush_only) {
            EXPECT_NE(pdf_reading::line_with(pages[0], "Inrush Results").find("Phase1: N/A - INCOMPLETE"), std::string::npos)
                << pages[0];
        }
        // The Inrush Data table, on a page of its own or below the last Test Data.
        std::string table;
        for (const std::string& page : pages)
            if (page.find("Inrush Data") != std::string::npos) table = page.substr(page.find("Inrush Data"));
        ASSERT_NE(table, "");
        EXPECT_EQ(table.find("0.00000%"), std::string::npos) << "no value for a switching never made: " << table;
        EXPECT_NE(pdf_reading::numbered_row(table, 1).find("N/A"), std::string::npos) << table;
        const std::string picture = inrush_only ? "flicker_pdf_one_switching_alone" : "flicker_pdf_one_switching";
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(v.pdf_path, 1, picture));
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(v.pdf_path, static_cast<int>(pages.size()), picture + "_table"));

        const auto lines = read_back(v.book_path);
        const auto detail = [&](const std::string& label) {
            const std::string head = "cell Caldrix Report!A";
            for (const std::string& l : lines)
                if (l.rfind(head, 0) == 0 && l.find(" s '" + label + "' ") != std::string::npos)
                    return value(lines, "Caldrix Report!F" + l.substr(head.size(), l.find(' ', head.size()) - head.size()));
            return std::string();
        };
        EXPECT_EQ(detail("Inrush Test"), "s 'N/A'");
        EXPECT_EQ(detail("Inrush Results"), inrush_only ? "" : "s 'Phase1: N/A - INCOMPLETE'");
        EXPECT_EQ(value(lines, "Inrush Results!G13"), "s 'N/A'") << "the table's running average";

        const std::string text = (dir_ / "Verdict.txt").string();
        std::ifstream in(text);
        std::vector<std::string> block;
        for (std::string l; std::getline(in, l);)
            if (l.rfind("\"TEST NO\"", 0) == 0 || !block.empty()) block.push_back(l);
        ASSERT_EQ(block.size(), 25u);
        EXPECT_EQ(block[1], "1          \t1          \t3.20000e+00\t\"Skipped\"  \tN/A");
        EXPECT_EQ(block[2], "2          \t1          \tN/A\t\"N/A\"     \tN/A") << "a switching never made";
        books_.push_back((dir_ / (inrush_only ? "OneSwitchingAlone.xlsx" : "OneSwitching.xlsx")).string());
        fs::rename(v.book_path, books_.back());
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books_);
}

// The longest verdicts a workbook gives stand whole in their cells as the spreadsheet application
// prints them: the phase's verdict, and every period's status, a little smaller where it must be.
TEST_F(FlickerExcelReportTest, TheLongestVerdictsAreReadWholeInTheirCells) {
    struct Case {
        const char* name;
        int periods;
        int page_format;  // the Korean A4 page has the narrowest columns
        const char* verdict;
    } const cases[] = {
        {"flicker periods beside failed inrush switchings", 6, PAGE_A4, "Phase1: INVALID - FAIL INRUSH"},
        {"the same on Korean A4", 6, PAGE_KOREAN_A4, "Phase1: INVALID - FAIL INRUSH"},
        {"inrush switchings alone", 0, PAGE_KOREAN_A4, "Phase1: INVALID - FAIL - INCOMPLETE"},
    };
    using flicker_verdict_periods::kPeriods;
    std::strcpy(g_eut_details.notes, "Notes");  // set from the value column's left edge
    std::vector<std::string> books;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportSeriesPair series = flicker_verdict_periods::fill_phase_1(c.periods);
        g_flicker_phase_verdict[0] = FLICKER_PASS;
        g_flicker_invalid = true;
        g_inrush_summary = InrushSummary{};
        g_inrush_summary.test_count = 10;
        for (int j = 0; j < 10; ++j) g_inrush_summary.dmax[0][j] = 6.0 + j;  // over the 4 % limit
        g_inrush_summary.highest_test[0] = 9;
        ExportOptions o;
        o.page_format = c.page_format;
        const std::string book = (dir_ / ("Verdicts_" + std::to_string(books.size()) + ".xlsx")).string();
        const std::u16string wide = (dir_ / "Verdicts.xlsx").u16string();
        std::copy(wide.begin(), wide.end(), o.excel_save_path);
        flicker_export_excel(nullptr, 0, series, TestDate{}, o, 1, nullptr, 0);
        fs::rename(dir_ / "Verdicts_ph1.xlsx", book);
        books.push_back(book);

        const auto lines = read_back(book);
        std::string verdict_cell;
        for (const std::string& l : lines)
            if (l.rfind("cell Caldrix Report!F", 0) == 0 && l.find(" s '" + std::string(c.verdict) + "' ") != l.npos)
                verdict_cell = l;
        EXPECT_NE(verdict_cell, "") << "the verdict whole in its cell";
        for (int n = 0; n < c.periods; ++n) {
            const std::string cell = "Flicker Results!B" + std::to_string(13 + n);
            EXPECT_EQ(value(lines, cell), std::string("s 'Phase1: INVALID - ") + kPeriods[n].verdict + "'") << cell;
        }

        // As printed: the verdict between the value column's edges, each status before its row's dc.
        const std::string pdf = pdf_reading::workbook_as_pdf(book, dir_.string());
        if (pdf.empty()) continue;
        const auto pages = pdf_reading::page_words(pdf);
        ASSERT_FALSE(pages.empty());
        const auto word = [](const pdf_reading::PageWords& page, const std::string& text) {
            for (const pdf_reading::WordBox& w : page.words)
                if (w.text == text) return w;
            ADD_FAILURE() << "no word " << text;
            return pdf_reading::WordBox{};
        };
        constexpr double kPadding = 4.0;
        const double left = word(pages[0], "Notes").x0 - kPadding;  // both left in the value column
        const double right = word(pages[0], "v2_7").x1 + kPadding;  // right in the head's last columns
        // The verdict's first word, the largest of the page's "Phase1:" (the inrush result has one too).
        pdf_reading::WordBox phase = word(pages[0], "Phase1:");
        for (const pdf_reading::WordBox& w : pages[0].words)
            if (w.text == phase.text && w.y1 - w.y0 > phase.y1 - phase.y0) phase = w;
        std::string shown;
        for (const pdf_reading::WordBox& w : pages[0].words) {
            if (w.y0 > phase.y1 || w.y1 < phase.y0 || w.text == "Results") continue;
            shown += (shown.empty() ? "" : " ") + w.text;
            EXPECT_GE(w.x0, left) << w.text;
            EXPECT_LE(w.x1, right) << w.text;
        }
        EXPECT_EQ(shown, c.verdict);
        const std::string picture = "flicker_workbook_verdict_" + std::to_string(books.size());
        EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, 1, picture));
        for (std::size_t k = 1; k < pages.size() && c.periods > 0; ++k) {
            bool table = false;
            for (const pdf_reading::WordBox& w : pages[k].words) table = table || w.text == "Lim";
            if (!table) continue;
            // Each row's words from left to right, those whose middle is its first's: the status,
            // then its dc, top row first.
            std::vector<pdf_reading::WordBox> heads;
            for (const pdf_reading::WordBox& w : pages[k].words)
                if (w.text == "Phase1:") heads.push_back(w);
            std::sort(heads.begin(), heads.end(), [](const auto& a, const auto& b) { return a.y0 < b.y0; });
            ASSERT_EQ(heads.size(), static_cast<std::size_t>(c.periods));
            constexpr double kSameLine = 2.0;
            const auto middle = [](const pdf_reading::WordBox& w) { return (w.y0 + w.y1) / 2; };
            for (int n = 0; n < c.periods; ++n) {
                const pdf_reading::WordBox& head = heads[static_cast<std::size_t>(n)];
                std::vector<pdf_reading::WordBox> row;
                for (const pdf_reading::WordBox& w : pages[k].words)
                    if (std::abs(middle(w) - middle(head)) < kSameLine && w.x0 >= head.x0) row.push_back(w);
                std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.x0 < b.x0; });
                std::string status;
                std::size_t at = 0;
                for (; at < row.size() && row[at].text.find_first_of("0123456789#") != 0; ++at)
                    status += (status.empty() ? "" : " ") + row[at].text;
                EXPECT_EQ(status, std::string("Phase1: INVALID - ") + kPeriods[n].verdict);
                ASSERT_LT(at, row.size()) << status;
                EXPECT_LE(row[at - 1].x1, row[at].x0) << status << " runs into " << row[at].text;
            }
            EXPECT_TRUE(pdf_reading::render_page_to_look_at(pdf, static_cast<int>(k) + 1, "flicker_workbook_statuses"));
        }
    }
    EXPECT_WORKBOOKS_OPEN_IN_OFFICE(books);
}

} // namespace
