// The Loss Factor report page at the report's sizes, from a worker thread as the export draws it.
#include <gtest/gtest.h>

#include <thread>

#include "graph_fixtures.h"
#include "graphs/harm_loss_page.h"

namespace {

using namespace graph_test;

TEST(LossPage, DrawsAtBothReportSizesOnAWorkerThread) {
    ensure_fonts();
    PaneControls controls;
    HarmTestRecord test;
    for (Outcome outcome : {Outcome::Pass, Outcome::Fail}) {
        show_recorded(test, outcome, HGM_RESULTS, 300);
        for (const SIZE size : {SIZE{1009, 611}, SIZE{611, 450}}) {
            std::thread worker([&] {
                Picture p(size.cx, size.cy, RGB(255, 255, 255));
                RECT r = p.rect();
                harm_page_draw_loss(p.dc(), &r);
                p.save("loss_page_" + std::to_string(size.cx) + "_" + outcome_name(outcome));
                EXPECT_GT(p.count(RGB(250, 0, 0)), 40);                          // verdict box
                EXPECT_GT(p.count(RGB(100, 100, 255), RECT{112, 12, size.cx - 12, size.cy - 82}), 200);  // peak bars
                EXPECT_EQ(p.count(RGB(255, 0, 0), RECT{112, 12, size.cx - 12, size.cy - 82}) > 0, outcome == Outcome::Fail);
            });
            worker.join();
        }
    }
}

TEST(LossPage, DecibelsBelowTheReference) {
    EXPECT_NEAR(harm_db_ratio(0.01, 1.0), 40.0, 1e-4);
    EXPECT_EQ(harm_db_ratio(1.5, 1.0), 0.0);
}

} // namespace
