// The result chosen in the voltage fluctuation and frequency variation windows stays chosen: picked
// with the mouse or the keyboard, as the platform reports those choices, kept in the saved test,
// shown again when it is reopened, and written into the reports.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <filesystem>
#include <string>

#include "files/immunity_file.h"
#include "immunity/fvar_window.h"
#include "immunity/vfluct_window.h"
#include "platform/win/system_class.h"
#include "tests/e2e/source_window_bench.h"
#include "tests/export/pdf_reading.h"
#include "tests/immunity/dips_window_fixture.h"
#include "tests/platform/automation_test_support.h"
#include "wizard/test_kinds.h"

namespace {

struct ResultWindow {
    const char* name;
    HWND (*window)();
    int result_list;
    int export_button;
    // A finished test whose result is still "Undetermined", saved at path.
    bool (*store_finished)(const char* path);
    int (*verdict)();
};

const ResultWindow kResultWindows[] = {
    {"FrequencyVariation", ui_fvar_window, 19562, 19502,
     [](const char* path) {
         g_test_kind = KIND_FREQ_VAR;
         fvar_settings_defaults();
         g_fvar_settings.verdict = 1;
         return testfile_save_fvar(path);
     },
     [] { return static_cast<int>(g_fvar_settings.verdict); }},
    {"VoltageFluctuation", ui_vfluct_window, 19470, 19403,
     [](const char* path) {
         g_test_kind = KIND_VOLT_FLUCT;
         vfluct_settings_defaults();
         g_vfluct_settings.verdict = 1;
         return testfile_save_vfluct(path);
     },
     [] { return static_cast<int>(g_vfluct_settings.verdict); }},
};

void PrintTo(const ResultWindow& w, std::ostream* os) { *os << w.name; }

class ResultChoice : public source_window_bench::OnBench<dips_test::DipsWindowFixture>,
                     public ::testing::WithParamInterface<ResultWindow> {
protected:
    void TearDown() override {
        if (IsWindowVisible(GetParam().window())) SendMessageA(GetParam().window(), WM_CLOSE, 0, 0);
        deliver_posted();
        OnBench::TearDown();
    }

    LRESULT press(int id, int code = BN_CLICKED) const {
        return SendMessageA(GetParam().window(), WM_COMMAND, MAKEWPARAM(id, code),
                            reinterpret_cast<LPARAM>(ui_find_control(id)));
    }

    // A choice in the dropped list with the mouse, as the platform reports it: the selection
    // moves, then it is accepted and the list closes.
    void choose_with_mouse(int index) const {
        const int list = GetParam().result_list;
        SendMessageA(ui_find_control(list), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        for (int code : {CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}) press(list, code);
    }

    // The next entry of the closed list with the Down key, through the list's own widget.
    void choose_next_with_keyboard() const {
        const HWND list = ui_find_control(GetParam().result_list);
        SetFocus(list);
        QWidget* widget = platform::detail::window_widget(list);
        ASSERT_NE(widget, nullptr);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &up);
        deliver_posted();
    }
};

TEST_P(ResultChoice, APickedResultIsKeptSavedReopenedAndReported) {
    const ResultWindow& w = GetParam();
    const std::string stored = data_dir_ + "/finished.vovava";
    ASSERT_TRUE(w.store_finished(stored.c_str()));
    open_test_file(stored);
    ASSERT_TRUE(IsWindowVisible(w.window()));
    ASSERT_EQ(text(w.result_list), "Undetermined");
    ASSERT_TRUE(enabled(w.result_list));

    choose_with_mouse(1);
    EXPECT_EQ(text(w.result_list), "Pass");
    EXPECT_EQ(w.verdict(), 2);

    const std::string saved = save_test_file("chosen", [this, &w] { return press(w.export_button); });
    SendMessageA(w.window(), WM_CLOSE, 0, 0);
    deliver_posted();
    ASSERT_TRUE(w.store_finished((data_dir_ + "/other.vovava").c_str()));  // the record is reset
    open_test_file(saved);
    ASSERT_TRUE(IsWindowVisible(w.window()));
    EXPECT_EQ(text(w.result_list), "Pass");
    const std::string book = export_report(true, "passed", [this, &w] { return press(w.export_button); });
    EXPECT_EQ(automation_test::cell_value(automation_test::read_back(book), "Caldrix Report!F52"), "s 'Pass'");

    choose_next_with_keyboard();
    EXPECT_EQ(text(w.result_list), "Fail");
    EXPECT_EQ(w.verdict(), 3);
    const std::string pdf = export_report(false, "failed", [this, &w] { return press(w.export_button); });
    ASSERT_EQ(pdf_reading::page_count(pdf), 1);
    const std::string page = pdf_reading::pages(pdf).at(0);
    EXPECT_NE(page.find("Fail"), std::string::npos) << page;
    EXPECT_EQ(page.find("Undetermined"), std::string::npos) << page;
}

INSTANTIATE_TEST_SUITE_P(Windows, ResultChoice, ::testing::ValuesIn(kResultWindows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
