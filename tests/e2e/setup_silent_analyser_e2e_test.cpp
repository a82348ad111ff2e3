// A set-up whose analyser stops right after its application was chosen, as a process stopped
// there does, and runs on much later with the replies it owed: the set-up says it failed within a
// minute, and what the analyser sends once it runs on starts no test.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/timer_services.h"
#include "comms/comms.h"
#include "platform/platform.h"
#include "platform/time_scale.h"
#include "sim/bench.h"
#include "testrun/harm_setup.h"
#include "tests/e2e/test_window_bench.h"
#include "tests/support/wait.h"
#include "wizard/test_kinds.h"

namespace {

// Program time runs this much faster; a query's time-out of kSilentReplyTimeoutMs real
// milliseconds is then ten seconds of the set-up's time, as the harmonics set-up's own is. A
// loaded machine's delays count this many times over too: the set-up ends some twenty seconds of
// its time, a second of real time, within the minute.
constexpr double kSilentScale = 20.0;
constexpr DWORD kSilentReplyTimeoutMs = 500;
constexpr std::uint32_t kLanTimeoutAtStart = 5000;
// When the analyser runs on again, in program time from the test's begin: past the minute the
// engineer is told within, before the set-up would have ended without a bound on its silence.
constexpr std::uint64_t kRunsOnAfterMs = 70000;
constexpr std::uint64_t kToldWithinMs = 60000;

struct SilentSetUpCase {
    const char* name;
    bool flicker;
};

void PrintTo(const SilentSetUpCase& c, std::ostream* out) { *out << c.name; }

class SilentAnalyserSetUp : public test_window_bench::Fixture, public testing::WithParamInterface<SilentSetUpCase> {
protected:
    void TearDown() override {
        if (bench) bench->thaw_device(0);
        g_lan_timeout_ms = kLanTimeoutAtStart;
        g_harm_setup_reply_timeout_ms = HARM_SETUP_REPLY_TIMEOUT_MS;
        if (GetParam().flicker) close_flicker_window();
        else close_harmonics_window();
        platform::set_time_scale(1.0);
        WizardFixture::TearDown();
    }

    std::string all_told() const {
        std::string text;
        for (const auto& b : boxes) text += b.caption + ": " + b.text + "\n";
        return text;
    }
};

TEST_P(SilentAnalyserSetUp, TheSetUpSaysItFailedWithinAMinuteAndTheLateRepliesStartNoTest) {
    start_bench("supply mains\neut resistive power=500\n", "ORVANTA,LMQ5531,1,2_170");
    sim::Fault stops;
    stops.kind = sim::FaultKind::freeze;
    stops.word = "APPLIC";
    stops.times = 1;
    bench->set_fault(0, stops);
    if (GetParam().flicker) flicker_settings(KIND_FLICKER_2013);
    else harmonics_settings(KIND_HARM_2014, 1.0);
    g_lan_timeout_ms = kSilentReplyTimeoutMs;  // the flicker set-up reads with the time-out in force
    g_harm_setup_reply_timeout_ms = kSilentReplyTimeoutMs;
    platform::set_time_scale(kSilentScale);

    const std::uint64_t began = clock_ms();
    wizard_test::AnsweredThread runs_on([this, began] {
        while (clock_ms() < began + kRunsOnAfterMs) Sleep(100);
        bench->thaw_device(0);
    });
    const bool test_began = wizard_begin_test(false);
    const std::uint64_t ended = clock_ms();  // the engineer was told before the set-up ended
    deliver_posted();
    runs_on.join();
    // The analyser takes what it was sent while it stood and answers it, on a link now closed.
    ASSERT_TRUE(test_wait::until([this] { return bench->commands(0).size() > 1; }));
    deliver_posted();

    EXPECT_FALSE(test_began);
    ASSERT_EQ(boxes.size(), 1u) << all_told();
    EXPECT_EQ(boxes[0].caption, "Setup failed");
    EXPECT_NE(boxes[0].text.find("stopped answering"), std::string::npos) << boxes[0].text;
    EXPECT_LT(ended - began, kToldWithinMs);
    EXPECT_FALSE(IsWindowVisible(ui_wizard_test_window()));
    EXPECT_FALSE(g_analyser_link.is_open);
}

INSTANTIATE_TEST_SUITE_P(SetUps, SilentAnalyserSetUp,
                         testing::Values(SilentSetUpCase{"Flicker", true}, SilentSetUpCase{"Harmonics", false}),
                         [](const testing::TestParamInfo<SilentSetUpCase>& info) { return info.param.name; });

} // namespace
