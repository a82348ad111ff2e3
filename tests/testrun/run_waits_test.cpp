// The waits that keep the windows answering: a pause runs on the program's clock, so a test that
// runs the program faster runs its pauses faster, and it goes on delivering posted messages.
#include <gtest/gtest.h>

#include <chrono>

#include "app/timer_services.h"
#include "platform/time_scale.h"
#include "testrun/run_waits.h"

namespace {

struct ScaleGuard {
    explicit ScaleGuard(double factor) { platform::set_time_scale(factor); }
    ~ScaleGuard() { platform::set_time_scale(1.0); }
};

int g_delivered = 0;

LRESULT CALLBACK counting_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) ++g_delivered;
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST(RunWaits, APauseRunsOnTheProgramsClockAndDeliversWhatIsPosted) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = counting_proc;
    window_class.lpszClassName = "RunWaitsCounter";
    RegisterClassA(&window_class);
    HWND window = CreateWindowExA(0, "RunWaitsCounter", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_delivered = 0;
    PostMessageA(window, WM_APP, 0, 0);

    // Four program seconds at 200 times real time are 20 ms; on the real clock they were 4 s.
    ScaleGuard scale(200.0);
    const auto real_start = std::chrono::steady_clock::now();
    const std::uint64_t program_start = clock_ms();
    wait_answering(4000);
    const double real_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - real_start).count();
    EXPECT_GE(clock_ms() - program_start, 4000u);
    EXPECT_LT(real_ms, 2000.0);
    EXPECT_EQ(g_delivered, 1);
    DestroyWindow(window);
}

}  // namespace
