// The harmonics and flicker text exports through the test window's Export choice, after runs
// against the bench: a file that cannot be written is said with its path and leaves the test
// unexported, and a supply the test did not judge reads as not tested.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export/export_job.h"
#include "platform/platform.h"
#include "testrun/export_dialogs.h"
#include "testrun/flicker_records.h"
#include "testrun/flicker_run.h"
#include "testrun/harm_run.h"
#include "tests/e2e/settled_filters.h"
#include "tests/e2e/test_window_bench.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kRunDeadlineMs = 60000;

std::string content(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TextExport : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        out_ = fs::path(wizard_test::program_start().home) / "text_exports";
        fs::remove_all(out_);
        fs::create_directories(out_);
        // A file where the export expects a folder: nothing can be made below it, whoever runs.
        std::ofstream(out_ / "not a folder") << "a file";
    }

    void TearDown() override {
        if (flicker_) close_flicker_window();
        else close_harmonics_window();
        g_export_path[0] = '\0';
        fs::remove_all(out_);
        WizardFixture::TearDown();
    }

    template <typename Condition>
    static void wait_until(Condition done) { Fixture::wait_until(done, kRunDeadlineMs); }

    // Exports the test as text to `path` through the window's choice; the boxes it showed.
    std::vector<std::string> export_text(const fs::path& path) {
        std::snprintf(g_export_path, sizeof g_export_path, "%s", path.c_str());
        boxes.clear();
        if (flicker_) test_export_flicker(ui_wizard_test_window(), EXPORT_TEXT);
        else test_export_harmonics(ui_wizard_test_window(), EXPORT_TEXT);
        std::vector<std::string> texts;
        for (const auto& b : boxes) texts.push_back(b.text);
        return texts;
    }

    // Into a folder that cannot hold it: a box names the path, nothing is written and the test
    // stays unexported; then into one that can: no box, the file, and the test exported.
    std::string expect_failure_said_then_export() {
        const fs::path nowhere = out_ / "not a folder" / "run.txt";
        EXPECT_EQ(export_text(nowhere),
                  std::vector<std::string>{"Export Failed: the report could not be saved at " + nowhere.string()});
        EXPECT_FALSE(fs::exists(nowhere));
        EXPECT_FALSE(g_test_exported) << "closing the window still warns of unexported data";
        const fs::path good = out_ / "run.txt";
        EXPECT_EQ(export_text(good), std::vector<std::string>{});
        EXPECT_TRUE(g_test_exported);
        return content(good);
    }

    bool flicker_ = false;
    fs::path out_;
};

TEST_F(TextExport, AHarmonicsTestWithoutItsSupplyJudgedSaysSoAndAFailedExportSaysWhere) {
    start_bench("supply mains\neut resistive power=500\n");
    harmonics_settings(KIND_HARM_2014, 0.05);
    ASSERT_EQ(g_harmonics_settings.VerifySource, SETTING_CLEAR);
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_HARM_START, 0);
    wait_until(harmonics_judged);
    g_test_exported = false;

    const std::string text = expect_failure_said_then_export();
    const std::size_t source = text.find("\"SOURCE TEST\"\n");
    ASSERT_NE(source, std::string::npos);
    const std::string results = text.substr(0, source), supply = text.substr(source);
    EXPECT_NE(results.find("PASS"), std::string::npos) << "the test's own orders are judged";
    EXPECT_EQ(supply.find("PASS"), std::string::npos) << supply;
    for (int k = 1; k <= HARM_ORDERS; ++k) {
        const std::string row = std::to_string(k) + "          \t1          \t1          \tNOT TESTED\tN/A\tN/A\tN/A\n";
        EXPECT_NE(supply.find(row), std::string::npos) << row;
    }
}

TEST_F(TextExport, AFailedFlickerTextExportSaysWhere) {
    flicker_ = true;
    start_bench("supply mains\neut switching power=1000 step=100 rate=6\n", "ORVANTA,LMQ5531,1,2_170");
    flicker_settings(KIND_FLICKER_2013);
    g_flicker_filter_step = settled_filters::passed;
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);
    ASSERT_EQ(g_flicker_run_state, FLICKER_RUNNING);
    wait_until([] { return g_flicker_phase_data[0].current_period >= 1; });
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        return (request.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
    });
    SendMessageA(ui_wizard_test_window(), WM_COMMAND, ID_FLICKER_START, 0);  // Stop, answered Yes
    wait_until([] { return g_flicker_run_state == FLICKER_FINISHED && !g_flicker_measure.thread; });
    g_test_exported = false;

    const std::string text = expect_failure_said_then_export();
    EXPECT_EQ(text.rfind("\"DATA NO\"", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("\"RESULT NO\""), std::string::npos);
}

} // namespace
