// A harmonics PDF or a Print Screen written on its worker while the engineer steps between the
// series' tests and the window paints each one: the report is the one an export of the unmoved
// window gives, and the window shows the test it names. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "comms/comms.h"
#include "export/export_job.h"
#include "export/export_progress_dialog.h"
#include "graphs/print_screen.h"
#include "testrun/export_dialogs.h"
#include "testrun/harm_run.h"
#include "testrun/harm_verdicts.h"
#include "tests/e2e/export_watch.h"
#include "tests/e2e/print_screen_answer.h"
#include "tests/export/pdf_reading.h"
#include "tests/support/wait.h"
#include "tests/wizard/wizard_fixture.h"
#include "wizard/test_settings.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTests = 5;
constexpr int kWindows = 40;
constexpr int kFailingOrder = 5;

class HarmExportWhileStepping : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        out_ = fs::path(wizard_test::program_start().home) / "stepping";
        fs::create_directories(out_);
        g_test_kind = KIND_HARM_2014;
        g_harmonics_settings = HarmonicsSettings{};
        g_harmonics_settings.Class = 1;
        g_harmonics_settings.Mode = 1;
        g_harmonics_settings.Timed = 1;
        g_harmonics_settings.Repeatability = kTests;
        g_harmonics_settings.VerifySource = 1;
        g_harmonics_settings.VNom = 230;
        g_analyser_link.connected = 0;
        std::snprintf(g_analyser_link.id_reply, sizeof g_analyser_link.id_reply, "ORVANTA,LMQ55,A1234,v3.10");
        for (int n = 1; n <= kTests; ++n) store_test(n);
        g_harm_results_final = true;
        ASSERT_TRUE(wizard_begin_test(false));
        deliver_posted();
        show_test(1);
        SendMessageA(window(), WM_COMMAND, ID_VIEW_DATA, 0);  // the results panel walks the tests as it paints
        deliver_posted();
    }

    void TearDown() override {
        harm_test_clear(window(), false);
        g_harm_results_final = false;
        g_test_exported = true;
        SendMessageA(window(), WM_CLOSE, 0, 0);
        deliver_posted();
        g_export_options = ExportOptions{};
        g_export_path[0] = '\0';
        fs::remove_all(out_);
        WizardFixture::TearDown();
    }

    static HWND window() { return ui_wizard_test_window(); }

    // Test n: its own load and its own limits, so a report that mixed two tests would show it;
    // test 1 fails order 5.
    static void store_test(int n) {
        HarmTestRecord t;
        const double fundamental = 1.0 + 0.5 * n;
        for (int w = 0; w < kWindows; ++w) {
            HarmonicSample s;
            s.test_number = n;
            s.time_ms = 1000000u * static_cast<unsigned>(n) + 200u * static_cast<unsigned>(w);
            s.values[HV_FREQUENCY] = 50.0;
            s.values[HV_VOLTAGE_RMS] = 230.0;
            s.values[HV_CURRENT_RMS] = fundamental * 1.1;
            s.values[HV_ACTIVE_POWER] = 230.0 * fundamental * 0.9;
            s.values[HV_POWER_FACTOR] = 0.9;
            s.values[HV_VOLTAGE_CREST] = 1.41;
            s.values[HV_CURRENT_CREST] = 1.8;
            s.values[harm_order_value(1)] = fundamental;
            for (int o = 2; o <= HARM_ORDERS; ++o) s.values[harm_order_value(o)] = (o % 2 ? 0.2 : 0.02) * fundamental / o;
            if (n == 1) s.values[harm_order_value(kFailingOrder)] = 1.5;
            t.records.push_back(s);
            for (int v = 0; v < HARM_VALUE_COUNT; ++v) {
                t.sum[0].values[v] += s.values[v];
                t.maximum[0].values[v] = std::max(t.maximum[0].values[v], s.values[v]);
            }
            ++t.sum_count[0];
            ++t.record_count;
        }
        for (int o = 1; o <= HARM_ORDERS; ++o) {
            const double average = t.sum[0].values[harm_order_value(o)] / t.sum_count[0];
            const double limit = o == 1 ? 0.0 : (0.9 + 0.1 * n) * 2.3 / o;
            int status = limit > 0 ? HARM_STATUS_EVALUATED : 0;
            if (limit > 0 && average > limit) status |= HARM_STATUS_AVG_OVER;
            t.results[0][o - 1][HR_STATUS] = status;
            t.results[0][o - 1][HR_MAXIMUM] = t.maximum[0].values[harm_order_value(o)];
            t.results[0][o - 1][HR_AVERAGE] = average;
            t.results[0][o - 1][HR_LIMIT] = limit;
            t.limit[0].values[harm_order_value(o)] = limit;
        }
        t.current_thd[0] = 20.0 + n;
        t.start_time = t.records.front().time_ms;
        t.test_date = TestDate{5, 7, 9, 14, 8, 123, 0, 0, 0};
        g_harm_live_test = t;
        g_harm_test_count = n;
        harm_cache_save_test();
    }

    static void show_test(int n) {
        g_harm_current_test_index = n;
        harm_show_test(n);
        deliver_posted();
    }

    static std::string verdict() {
        char text[HARM_VERDICT_TEXT_SIZE];
        return harm_verdict_text(g_harm_phase_verdicts[0], nullptr, nullptr, text, 0, false);
    }

    static std::string text_of(int id) {
        char text[64] = {};
        GetWindowTextA(ui_find_control(id), text, sizeof text);
        return text;
    }

    // One step through the series, on to the last test and back to the first, as the arrows go.
    void step() {
        const bool forward = steps_ / (kTests - 1) % 2 == 0;
        SendMessageA(window(), WM_COMMAND, forward ? ID_TEST_NEXT : ID_TEST_PREVIOUS, 0);
        ++steps_;
    }

    // The window shows the test its count label names, in every view.
    static void expect_the_window_shows_the_test_it_names() {
        const int shown = g_harm_current_test_index;
        char label[32];
        std::snprintf(label, sizeof label, "[%d] %d/%d", shown, kTests, kTests);
        EXPECT_EQ(text_of(ID_TEST_COUNT), label);
        ASSERT_EQ(g_current_test, &g_harm_loaded_test);
        EXPECT_EQ(g_current_test->records.front().test_number, shown);
        EXPECT_EQ(verdict(), shown == 1 ? "Phase 1: FAIL - AVG" : "Phase 1: PASS");
    }

    // Presses the window's Print Screen button; `in_dialog` acts while its dialog is up and
    // `while_written` on every round while the page is written. The picture the press wrote.
    std::string print_screen(const std::function<void()>& in_dialog, const std::function<void()>& while_written) {
        const print_screen_answer::Answerer answerer([&](HWND) {
            if (in_dialog) in_dialog();
        });
        boxes.clear();
        SendMessageA(window(), WM_COMMAND, ID_PRINT_SCREEN, 0);
        const bool ended = test_wait::until([&] {
            deliver_posted();
            if (answerer.answered() && while_written && print_screen_running()) while_written();
            return !print_screen_running();
        });
        EXPECT_TRUE(ended && answerer.answered());
        // The page is kept where the program said; the picture is the file it was made from.
        EXPECT_EQ(boxes.size(), 1u);
        for (const auto& box : boxes) fs::remove(box.text.substr(box.text.find('\n') + 1));
        std::ifstream picture(print_screen_path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(picture), std::istreambuf_iterator<char>()};
    }

    // The PDF of phase 1 exported through the window's PDF choice as `name`, each page's text;
    // `during` acts on every tick while the export runs.
    std::vector<std::string> export_pdf(const std::string& name, const std::function<void()>& during) {
        std::snprintf(g_export_path, sizeof g_export_path, "%s", (out_ / (name + ".pdf")).c_str());
        g_export_options = ExportOptions{};
        g_export_options.phases = 1;
        const export_watch::Watch watch =
            export_watch::run([] { test_export_harmonics(window(), EXPORT_PDF); }, {}, "", during);
        deliver_posted();
        EXPECT_EQ(watch.status, "Export Completed") << name;
        const std::string saved = (out_ / (name + "_ph1.pdf")).string();
        EXPECT_TRUE(fs::exists(saved)) << saved;
        return pdf_reading::pages(saved);
    }

    fs::path out_;
    int steps_ = 0;
};

TEST_F(HarmExportWhileStepping, TheReportIsWholeAndTheWindowShowsTheTestItNames) {
    const std::vector<std::string> unmoved = export_pdf("unmoved", {});
    ASSERT_EQ(unmoved.size(), 1u + 1u + 2u * kTests) << "summary, repeatability, data and graph of each test";

    // The engineer steps on to test 2 as soon as the dialog is up, then back and forth while the
    // worker writes the report: the window loads, shows and paints each test in turn.
    int steps_while_written = 0;
    const std::vector<std::string> stepped = export_pdf("stepped", [&] {
        const bool writing = g_export_job.thread != nullptr;
        if (!writing && g_harm_current_test_index != 1) return;
        step();
        if (writing) ++steps_while_written;
    });
    EXPECT_GT(steps_, 0) << "the window stepped before the worker began";
    ASSERT_EQ(stepped.size(), unmoved.size());
    for (std::size_t page = 0; page < unmoved.size(); ++page)
        EXPECT_EQ(stepped[page], unmoved[page]) << "page " << page + 1;
    expect_the_window_shows_the_test_it_names();
    std::printf("%d steps while the report was written\n", steps_while_written);
}

// Print Screen pressed on test 1's results panel: the engineer steps on to test 3 while the
// page-size dialog is up, and on through the series while the page is written. The picture is
// test 1's, the one the unmoved window gives, and the window shows the test it names.
TEST_F(HarmExportWhileStepping, APrintScreenPicturesTheTestShownWhenItWasPressed) {
    const std::string unmoved = print_screen({}, {});
    ASSERT_FALSE(unmoved.empty());
    ASSERT_EQ(g_harm_current_test_index, 1);

    int steps_while_written = 0;
    const std::string stepped = print_screen(
        [&] {
            step();
            step();
        },
        [&] {
            step();
            ++steps_while_written;
        });
    EXPECT_GE(steps_, 2) << "the window stepped while the dialog was up";
    EXPECT_TRUE(stepped == unmoved) << "the picture is of the test shown when Print Screen was pressed";
    expect_the_window_shows_the_test_it_names();

    const std::string png = pdf_reading::png_path("print_screen_while_stepping");
    std::filesystem::remove(png);
    EXPECT_TRUE(QImage(QString::fromStdString(print_screen_path())).save(QString::fromStdString(png)));
    std::printf("%d steps while the page was written\n", steps_while_written);
}

} // namespace
