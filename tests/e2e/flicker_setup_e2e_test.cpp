// The flicker test's set-up under "Setting Up" against the bench's analyser: the same settings set
// up twice send the same current range, which is the one the wizard shows; an analyser that never
// reports data is no set-up; and a query asked after a run was stopped starts nothing that keeps
// the next set-up from its data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/timer_services.h"
#include "comms/comms.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "testrun/flicker_run.h"
#include "tests/e2e/analyser_ranges.h"
#include "tests/e2e/test_window_bench.h"
#include "wizard/setup_page_controls.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"
#include "wizard/wizard.h"

namespace {

// Program time runs this much faster (a set-up that waits out its bound ends in a second); the
// bench answers in real time, well within the scaled waits for its data.
constexpr double kTimeScale = 30.0;

class FlickerSetUp : public test_window_bench::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        saved_measurement_ = g_current_meas_kind;
        saved_shunt_ = g_shunt_values[0];
        saved_scale_ = g_shunt_scales[0];
    }
    void TearDown() override {
        g_current_meas_kind = saved_measurement_;
        g_shunt_values[0] = saved_shunt_;
        g_shunt_scales[0] = saved_scale_;
        // The close's pause for the analyser's reset runs on the program's time too.
        close_flicker_window();
        platform::set_time_scale(1.0);
        WizardFixture::TearDown();
    }

    // The analyser's option word is the one it reports to the program.
    void start_lab(int option = 0) {
        // The settings page's first entry loads the stored settings; the test's own come after.
        range_shown();
        start_bench("supply mains\neut switching power=1000 step=100 rate=1\n", "ORVANTA,LMQ5531,1,2_170",
                    "option=" + std::to_string(option));
        g_analyser_link.option_word = option;
        flicker_settings(KIND_FLICKER_2013);
        platform::set_time_scale(kTimeScale);
    }

    // One set-up from the wizard, the window closed again and the analyser connected again, as the
    // instrument page leaves it; true when the test could begin.
    bool set_up_and_close() {
        const bool began = wizard_begin_test(false);
        deliver_posted();
        if (began) {
            flicker_test_clear(ui_wizard_test_window(), false);
            g_test_exported = true;
            SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
            deliver_posted();
        }
        g_analyser_link.connected = 1;
        return began;
    }

    // The current range the wizard's flicker settings show, as the engineer sees it on entering them.
    static std::string range_shown() {
        g_step_flags = STEP_STANDARD_IEC | STEP_FLICKER;
        setup_page_enter();
        HWND list = ui_find_control(SC_FLK_RANGE_LIST);
        const LRESULT item = SendMessageA(list, CB_GETCURSEL, 0, 0);
        char text[32] = {};
        if (item >= 0) SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
        return text;
    }

    // A "dav?" from exchange `from` on was answered with data (bit 0, 1 or 2 set).
    bool data_reported_since(std::size_t from) const {
        const std::vector<sim::Exchange> all = bench->exchanges(0);
        bool asked = false;
        for (std::size_t i = from; i < all.size(); ++i) {
            const sim::Exchange& e = all[i];
            if (e.direction == sim::Exchange::Direction::received) {
                asked = e.text == "dav?";
            } else if (asked) {
                const int bits = std::atoi(e.text.c_str());
                if (bits > 0 && (bits & 0x7) != 0) return true;
            }
        }
        return false;
    }

    std::string said() const {
        std::string text;
        for (const auto& b : boxes) text += b.caption + ": " + b.text + "\n";
        return text;
    }

private:
    std::int32_t saved_measurement_ = 0;
    double saved_shunt_ = 0.0;
    double saved_scale_ = 0.0;
};

// Set up twice with nothing changed, on an analyser with and one without the high-current option:
// both set-ups send the range the wizard showed before, the analyser measures on the current the
// wizard shows, and the wizard still shows it after. Through an external sensor, whose list the
// wizard keeps hidden, both send the input range the settings hold.
TEST_F(FlickerSetUp, TheSameSettingsSendTheRangeTheWizardShowsAtEverySetUp) {
    struct Case {
        int option;       // the analyser's option word: 4 has the 50 A shunt
        int current;      // as the settings pages store the chosen list item
        int low_current;  // 1 the 50 A shunt's list, 2 the 30 A one's
        const char* chosen;  // null where the wizard shows no range
        const char* shown;   // after a set-up
        const char* sent;
        double amps;  // the peak current of the internal range shown; 0 for an external input
        int measurement = CURRENT_MEAS_INTERNAL;
    };
    const Case cases[] = {
        {0, 7, 1, "100A", "100A", "RANGE,CH2,MANUAL,8", 100.0},  // the 30 A shunt counts from 30 mA
        {4, 5, 2, "3A", "3A", "RANGE,CH2,MANUAL,4", 3.0},        // the 50 A shunt counts from 100 mA
        {0, 9, 1, "1kA", "300A", "RANGE,CH2,MANUAL,9", 300.0},   // beyond the 30 A shunt's top range
        // An external input's ranges are its own, whatever shunt the settings counted from.
        {0, 6, 1, nullptr, nullptr, "RANGE,CH2,MANUAL,6", 0.0, CURRENT_MEAS_MANUAL_EXTERNAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        g_current_meas_kind = c.measurement;
        g_shunt_values[0] = 0.001;  // 100 A gives 100 mV
        g_shunt_scales[0] = 1.0;
        start_lab(c.option);
        g_flicker_settings.Current = c.current;
        g_flicker_settings.LowCurrent = c.low_current;
        if (c.chosen) {
            EXPECT_EQ(range_shown(), c.chosen);
        }
        ASSERT_TRUE(set_up_and_close()) << said();
        if (c.shown) {
            EXPECT_EQ(range_shown(), c.shown);
        }
        // The second test is begun and left open (the next case or the tear-down closes it).
        ASSERT_TRUE(wizard_begin_test(false)) << said();
        deliver_posted();
        if (c.shown) {
            EXPECT_EQ(range_shown(), c.shown);
        }
        EXPECT_EQ(analyser_ranges::current_ranges_sent(*bench, 0), (std::vector<std::string>{c.sent, c.sent}));
        if (c.amps > 0.0) {
            EXPECT_DOUBLE_EQ(analyser_ranges::current_full_scale(), c.amps);
        }
    }
}

// The analyser never reports data after the set-up's commands: the engineer is told, and the test
// does not begin, as after a cancel.
TEST_F(FlickerSetUp, AnAnalyserThatNeverGaveDataLeavesNoTestToStart) {
    start_lab();
    sim::Fault no_data;
    no_data.kind = sim::FaultKind::replace;
    no_data.word = "dav";
    no_data.text = "0";
    bench->set_fault(0, no_data);
    EXPECT_FALSE(wizard_begin_test(false));
    deliver_posted();
    ASSERT_EQ(boxes.size(), 1u) << said();
    EXPECT_EQ(boxes[0].caption, "Setup failed");
    EXPECT_NE(boxes[0].text.find("did not report any data"), std::string::npos) << said();
    EXPECT_FALSE(IsWindowVisible(ui_wizard_test_window()));
    EXPECT_FALSE(g_analyser_link.is_open);
}

// A flicker query asked of the analyser in its flicker application after a run was stopped, as a
// window that polls it may ask: the next set-up gets the analyser's data and completes.
TEST_F(FlickerSetUp, AQueryAfterAStopLeavesTheNextSetUpItsData) {
    start_lab();
    ASSERT_TRUE(wizard_begin_test(false));
    deliver_posted();
    comms_open_close(LINK_OPEN, &g_analyser_link);
    comms_send("START\n", &g_analyser_link);
    comms_send("STOP\n", &g_analyser_link);
    comms_send("FLICKER?\n", &g_analyser_link);
    char reply[256] = {};
    EXPECT_GT(comms_read_line(reply, sizeof reply, &g_analyser_link), 0);
    comms_open_close(LINK_CLOSE, &g_analyser_link);

    const std::size_t from = bench->exchanges(0).size();
    const bool began = wizard_begin_test(false);
    deliver_posted();
    EXPECT_TRUE(began) << said();
    EXPECT_TRUE(boxes.empty()) << said();
    EXPECT_TRUE(data_reported_since(from)) << "the set-up's waits saw the analyser's data";
    EXPECT_TRUE(IsWindowEnabled(ui_find_control(ID_FLICKER_START)));
}

}  // namespace
