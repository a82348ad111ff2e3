#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win/ui_thread.h"

namespace {

TEST(UiThread, CallFromWorkerRunsOnUiThreadWhileItWaits) {
    std::atomic<bool> ran_on_ui{false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        platform::ui_thread::run([&] { ran_on_ui = platform::ui_thread::is_current(); });
        finished = true;
        platform::ui_thread::wake_waiters();
    });
    EXPECT_TRUE(platform::ui_thread::wait_serving([&] { return finished.load(); }, 5000));
    worker.join();
    EXPECT_TRUE(ran_on_ui);
}

TEST(UiThread, WaitTimesOutWhenNothingHappens) {
    EXPECT_FALSE(platform::ui_thread::wait_serving([] { return false; }, 20));
}

} // namespace
