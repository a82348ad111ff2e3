// Print Screen's bitmap: the shown view on white, turned upright and written as a .bmp file.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "graph_fixtures.h"
#include "graphs/flicker_graph_state.h"
#include "graphs/print_screen.h"
#include "testrun/harm_run.h"

namespace {

using namespace graph_test;

TEST(PrintScreen, WritesTheTurnedViewOfEitherFamilyFromItsOwnThread) {
    ensure_fonts();
    PaneControls controls;
    HarmTestRecord test;
    show_recorded(test, Outcome::Fail, HGM_RESULTS, 300);
    g_test_view = HTV_GRAPH;
    const std::string path = print_screen_path();
    EXPECT_EQ(std::filesystem::path(path).filename(), "print_graph.bmp");
    struct Case {
        int family;
        const char* png;
    } const cases[] = {{PRINT_SCREEN_HARMONICS, "print_screen_harmonics"}, {PRINT_SCREEN_FLICKER, "print_screen_flicker"}};
    for (const Case& c : cases) {
        g_flicker_view = FV_REAL_TIME;
        // The painters reach the pane's scroll bars through the window thread, which serves
        // those calls while it waits on the thread's handle.
        struct Job {
            int family;
            std::string path;
            bool written = false;
        } job{c.family, path};
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                auto* j = static_cast<Job*>(p);
                j->written = print_screen_write_bitmap(nullptr, j->family, j->path);
                return 0;
            },
            &job, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        ASSERT_TRUE(job.written);
        QImage image(QString::fromStdString(path));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), 611);
        EXPECT_EQ(image.height(), 1009);
        image.save(QString::fromStdString((png_folder() / (std::string(c.png) + ".png")).string()));
    }
}

} // namespace
