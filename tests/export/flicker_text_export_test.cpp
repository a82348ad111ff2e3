// The flicker text export: its blocks, counters and separators, the export number format, and the
// inrush-only and refused cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "app/settings.h"
#include "export/text_exports.h"
#include "files/flicker_file.h"
#include "platform/platform.h"
#include "testrun/flicker_records.h"
#include "testrun/flicker_verdicts.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "panes/inrush_data.h"

namespace {

namespace fs = std::filesystem;

class FlickerTextExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (fs::temp_directory_path() / ("flicker_text_" + std::to_string(::getpid()) + ".txt")).string();
        saved_kind_ = g_test_kind;
        saved_format_ = g_num_format_type;
        g_test_kind = 1;
        g_num_format_type = 1;  // UK
        for (auto& d : g_flicker_phase_data) d = FlickerPhaseData{};
        for (auto& s : g_flicker_series) s = ExportSeriesPair{};
        g_inrush_summary = InrushSummary{};
        g_flicker_invalid = false;
        g_flicker_cancelled = false;
        for (int& v : g_flicker_phase_verdict) v = FLICKER_NO_RESULTS;
        saved_settings_ = g_flicker_settings;
        g_flicker_settings = FlickerSettings{};
        g_flicker_settings.PLT = 2;
    }
    void TearDown() override {
        g_flicker_settings = saved_settings_;
        g_test_kind = saved_kind_;
        g_num_format_type = saved_format_;
        for (auto& d : g_flicker_phase_data) d = FlickerPhaseData{};
        for (auto& s : g_flicker_series) s = ExportSeriesPair{};
        g_inrush_summary = InrushSummary{};
        g_flicker_invalid = false;
        g_flicker_cancelled = false;
        for (int& v : g_flicker_phase_verdict) v = FLICKER_NO_RESULTS;
        fs::remove(path_);
    }
    static void one_period() {
        FlickerPhaseData& d = g_flicker_phase_data[0];
        d.current_period = 1;
        d.pst_list.resize(2);
        FlickerResultRecord r;
        r.time_ms = ((14 * 60 + 5) * 60 + 9) * 1000LL + 27;
        r.frequency = 50.0;
        r.vrms = 230.0;
        r.dmax = 1.25;
        d.pst_list[0].samples = {r, r};
        d.pst_list[1].samples = {r};  // the running period is not written
        g_flicker_series[0] = {{0.5}, {0.3}};
        g_flicker_phase_verdict[0] = FLICKER_PASS;  // as the end of the run judged it
    }
    static void inrush_tests() {
        g_inrush_summary.test_count = 24;
        for (int t = 0; t < 24; ++t) g_inrush_summary.dmax[0][t] = t + 1;
        g_inrush_summary.highest_test[0] = 23;
        g_inrush_summary.lowest_test[0] = 0;
    }
    std::vector<std::string> lines() const {
        std::ifstream in(path_);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    std::string path_;
    int saved_kind_ = 0;
    std::int32_t saved_format_ = 0;
    FlickerSettings saved_settings_;
};

TEST_F(FlickerTextExportTest, DataResultsAndInrushBlocksStandInTheirOrder) {
    one_period();
    g_flicker_settings.PLT = 1;  // the period closes the Plt window: its row has the Plt limit
    inrush_tests();
    export_flicker_text(path_.c_str());
    const auto l = lines();
    ASSERT_GE(l.size(), 34u);
    EXPECT_EQ(l[0].rfind("\"DATA NO\"\t\"PST NO\"\t\"PHASE\"  \t\"TIME\"", 0), 0u);
    EXPECT_EQ(l[1].rfind("1          \t1         \t1         \t14:05:09:027\t5.00000e+01\t2.30000e+02\t", 0), 0u)
        << l[1];
    EXPECT_EQ(l[2].rfind("2          \t1", 0), 0u);
    EXPECT_EQ(l[3], "");
    EXPECT_EQ(l[4].rfind("\"RESULT NO\"", 0), 0u);
    EXPECT_EQ(l[5].rfind("1          \t1          \t\"", 0), 0u) << l[5];
    EXPECT_NE(l[5].find("\t5.00000e-01\t1.00000e+00\t3.00000e-01\t6.50000e-01"), std::string::npos) << l[5];
    EXPECT_EQ(l[6], "");
    EXPECT_EQ(l[7], "\"LIMIT\"");
    EXPECT_EQ(l[9], "");
    EXPECT_EQ(l[10].rfind("\"TEST NO\"", 0), 0u);
    // Nothing averaged yet: no average, as the PDF's and the workbook's tables show.
    EXPECT_EQ(l[11], "1          \t1          \t1.00000e+00\t\"Skipped\"  \tN/A");
    EXPECT_EQ(l[12], "2          \t1          \t2.00000e+00\t\"Used\"    \t2.00000e+00");
    EXPECT_EQ(l[13], "3          \t1          \t3.00000e+00\t\"Used\"    \t2.50000e+00");
    EXPECT_EQ(l[34], "24          \t1          \t2.40000e+01\t\"Skipped\"  \t1.25000e+01");
}

// A stamp that carries its date still shows as the time of day.
TEST_F(FlickerTextExportTest, TheTimeColumnIsTheTimeOfDayOfADatedStamp) {
    one_period();
    const DateTime when{2026, 12, 0, 15, 1, 46, 53, 358};
    for (FlickerResultRecord& r : g_flicker_phase_data[0].pst_list[0].samples)
        r.time_ms = static_cast<std::int64_t>(datetime_to_ms(&when, true));
    export_flicker_text(path_.c_str());
    const auto l = lines();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[1].rfind("1          \t1         \t1         \t01:46:53:358\t", 0), 0u) << l[1];
}

TEST_F(FlickerTextExportTest, InvalidTestsAndTheFrenchFormatShowInTheResults) {
    one_period();
    g_flicker_invalid = true;
    g_num_format_type = 2;
    export_flicker_text(path_.c_str());
    const auto l = lines();
    ASSERT_GE(l.size(), 6u);
    EXPECT_NE(l[5].find("\"INVALID - "), std::string::npos) << l[5];
    EXPECT_NE(l[1].find("5,00000e+01"), std::string::npos) << l[1];
}

// A test stopped in its second period writes that period's readings too; the period cut short is
// unjudged and closed no Plt window, so its row has no Plt and no Plt limit, as on the PDF and in
// the workbook; a Pst the download gave up on reads "N/A", never the -1 that stands for it.
TEST_F(FlickerTextExportTest, AStoppedTestWritesItsInterruptedPeriodAndNoPlaceholder) {
    one_period();
    g_flicker_cancelled = true;
    g_flicker_series[0] = {{0.5, -1.0}, {0.3, -1.0}};
    export_flicker_text(path_.c_str());
    auto l = lines();
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[3].rfind("1          \t2         \t1         \t", 0), 0u) << l[3];
    EXPECT_EQ(l[4], "");
    EXPECT_NE(l[6].find("\"PASS\"    \t5.00000e-01\t1.00000e+00\t3.00000e-01\tN/A"), std::string::npos) << l[6];
    EXPECT_NE(l[7].find("\"NO RESULTS\"\tN/A\t1.00000e+00\tN/A\tN/A"), std::string::npos) << l[7];

    g_flicker_cancelled = false;
    g_flicker_series[0] = {{-1.0}, {0.3}};
    g_flicker_phase_verdict[0] = FLICKER_NO_RESULTS;
    export_flicker_text(path_.c_str());
    l = lines();
    ASSERT_EQ(l.size(), 6u) << "a finished test writes its completed periods only";
    EXPECT_NE(l[5].find("\"NO RESULTS\"\tN/A\t1.00000e+00\t3.00000e-01"), std::string::npos) << l[5];
}

// Its results read as the PDF and the workbook read them: each row its period's own status, also
// of a stopped test, and "N/A" for a Pst or a Plt the engineer chose to ignore, and for its limit.
TEST_F(FlickerTextExportTest, EachRowHasItsPeriodsStatusAndWhatIsIgnoredReadsNA) {
    struct Case {
        const char* name;
        bool stopped;
        std::int32_t ignore_pst, ignore_plt;
        const char* row;
    } const cases[] = {
        {"stopped, Plt ignored", true, SETTING_CLEAR, SETTING_TICKED,
         "\"PASS\"    \t5.00000e-01\t1.00000e+00\tN/A\tN/A"},
        {"Pst ignored", false, SETTING_TICKED, SETTING_CLEAR, "\"PASS\"    \tN/A\tN/A\t3.00000e-01\t6.50000e-01"},
    };
    for (const Case& c : cases) {
        one_period();
        g_flicker_cancelled = c.stopped;
        g_flicker_settings = FlickerSettings{};
        g_flicker_settings.PLT = 1;
        g_flicker_settings.IgnorePST = c.ignore_pst;
        g_flicker_settings.IgnorePLT = c.ignore_plt;
        export_flicker_text(path_.c_str());
        const auto l = lines();
        auto row = std::find_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("\"RESULT NO\"", 0) == 0; });
        ASSERT_LT(row + 1, l.end()) << c.name;
        ++row;
        EXPECT_NE(row->find(c.row), std::string::npos) << c.name << ": " << *row;
    }
}

TEST_F(FlickerTextExportTest, InrushOnlyGivesTheLimitAndTheInrushBlock) {
    inrush_tests();
    export_flicker_text(path_.c_str());
    const auto l = lines();
    ASSERT_EQ(l.size(), 27u);
    EXPECT_EQ(l[0], "\"LIMIT\"");
    EXPECT_EQ(l[2].rfind("\"TEST NO\"", 0), 0u);
}

TEST_F(FlickerTextExportTest, AnEmptyPathIsRefusedWithAWarning) {
    std::vector<platform::MessageBoxRequest> boxes;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    export_flicker_text("");
    platform::set_message_box_handler(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Invalid export location");
    EXPECT_EQ(boxes[0].caption, "Export Error");
    EXPECT_EQ(boxes[0].type & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
}

} // namespace
