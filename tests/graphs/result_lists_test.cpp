// The result lists: the flicker data list coloured by the flicker limits and the harmonics
// Difference table by its margins, drawn by a real list view and kept as PNGs.
#include <gtest/gtest.h>

#include <string>

#include "app/window_utils.h"
#include "graph_fixtures.h"
#include "graphs/result_lists.h"
#include "platform/platform.h"

namespace {

using namespace graph_test;


LRESULT CALLBACK host_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NOTIFY) {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header->code == static_cast<UINT>(NM_CUSTOMDRAW))
            return header->idFrom == 1 ? results_list_customdraw(lparam) : results_list_customdraw_difference(lparam);
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

class ResultLists : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_fonts();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = host_proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = "CaldrixResultListHost";
        RegisterClassExA(&wc);
        host_ = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 1000, 260, nullptr, nullptr, nullptr, nullptr);
        g_test_kind = 86;
        g_flicker_settings = FlickerSettings{};
        g_flicker_settings.MeasureMode = 2;  // dmax limit 4 %
    }
    void TearDown() override { DestroyWindow(host_); }
    HWND make_list(int id) {
        return CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 980, 220, host_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // Answers the custom drawing of one cell as the list view asks for it.
    static COLORREF cell_colour(HWND list, int row, int column, LRESULT (*handler)(LPARAM)) {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = list;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        draw.iSubItem = column;
        EXPECT_EQ(handler(reinterpret_cast<LPARAM>(&draw)), CDRF_NEWFONT);
        return draw.clrTextBk;
    }
    HWND host_ = nullptr;
};

TEST_F(ResultLists, FlickerDataListColoursTheJudgedColumns) {
    HWND list = make_list(1);
    results_list_columns14(list);
    const char* rows[] = {
        "1\t1\t00:00:10\t50.00\t230.0\t0.3\t0.9\t0.4\t0.50\t0.40\t1.0\t3.0\t1.0\t0.1",
        "2\t1\t00:00:20\t50.00\t230.0\t0.8\t1.4\t0.9\t0.95\t0.60\t1.2\t3.5\t2.8\t0.45",
        "3\t1\t00:00:30\t50.00\t229.0\t1.9\t3.2\t1.4\t1.01\t0.70\t3.9\t4.2\t3.4\t0.6",
        // No supply: nothing it read is judged, its zeros least of all.
        "4\t1\t00:00:40\t0.00\t0.0\t0.0\t0.0\t0.0\t0.0\t0.0\t0.0\t0.0\t5.0\t0.0",
    };
    constexpr int kSecondPeriod = 1;  // each reading carries the first period's Pst
    for (int i = 0; i < 4; ++i) listview_append_row(list, rows[i], kSecondPeriod, false);
    const std::string path = (png_folder() / "result_list_flicker.png").string();
    ASSERT_TRUE(platform::render_window_png(host_, path));
    struct Case {
        int row;
        int column;
        COLORREF colour;
    } const cases[] = {{0, 8, k_pass},  {1, 8, k_warning}, {2, 8, k_fail},  {0, 11, k_pass}, {1, 11, k_warning},
                       {2, 11, k_fail}, {1, 12, k_warning}, {2, 13, k_fail}, {0, 4, RGB(255, 255, 255)},
                       {3, 8, RGB(255, 255, 255)}, {3, 9, RGB(255, 255, 255)}, {3, 11, RGB(255, 255, 255)},
                       {3, 12, RGB(255, 255, 255)}, {3, 13, RGB(255, 255, 255)}};
    for (const Case& c : cases) EXPECT_EQ(cell_colour(list, c.row, c.column, results_list_customdraw), c.colour) << c.row << "," << c.column;
    g_flicker_settings.IgnorePST = SETTING_TICKED;
    EXPECT_EQ(cell_colour(list, 2, 8, results_list_customdraw), RGB(255, 255, 255));
}

// A reading of the first period carries no Pst yet (the analyser sends 0), and no reading of the
// test carries the Plt of its closed window, only a running value: neither is judged.
TEST_F(ResultLists, FlickerDataListJudgesOnlyTheResultsTheAnalyserHadGiven) {
    g_flicker_settings.PLT = 3;
    HWND list = make_list(1);
    results_list_columns14(list);
    const char* first_period = "1\t1\t00:00:10\t50.00\t230.0\t0.3\t0.9\t1.2\t0.00\t0.00\t1.0\t3.0\t1.0\t0.1";
    const char* given = "2\t1\t00:00:20\t50.00\t230.0\t0.3\t0.9\t1.2\t1.20\t0.80\t1.0\t3.0\t1.0\t0.1";
    struct Case {
        const char* row;
        int period;
        COLORREF pst, plt;
    } const cases[] = {
        {first_period, 0, RGB(255, 255, 255), RGB(255, 255, 255)},
        {given, 1, k_fail, RGB(255, 255, 255)},
        {given, 2, k_fail, RGB(255, 255, 255)},
        {given, 3, k_fail, k_fail},  // a reading taken once the window closed
    };
    for (const Case& c : cases) listview_append_row(list, c.row, c.period, false);
    ASSERT_TRUE(platform::render_window_png(host_, (png_folder() / "result_list_flicker_given.png").string()));
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE("period " + std::to_string(cases[row].period));
        EXPECT_EQ(cell_colour(list, row, 8, results_list_customdraw), cases[row].pst);
        EXPECT_EQ(cell_colour(list, row, 9, results_list_customdraw), cases[row].plt);
        EXPECT_EQ(cell_colour(list, row, 11, results_list_customdraw), k_pass);  // dmax is measured from the start
    }
}

TEST_F(ResultLists, DifferenceTableColoursTheMargin) {
    g_harm_table_mode = HTM_DIFFERENCE;
    g_harmonics_settings.Class = 1;
    HWND list = make_list(2);
    const char* headers[] = {"Harmonic", "A", "B", "C", "D", "E", "Allowance (A)", "Difference (A)", "Status"};
    for (int i = 0; i < 9; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_WIDTH | LVCF_TEXT;
        column.cx = 100;
        column.pszText = const_cast<char*>(headers[i]);
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    const char* rows[] = {"2\t\t\t\t\t\t1.0\t0.4\tPASS", "3\t\t\t\t\t\t1.0\t0.6\tPASS", "4\t\t\t\t\t\t1.0\t0.9\tPASS",
                          "5\t\t\t\t\t\t1.0\t1.1\tFAIL", "6\t\t\t\t\t\t1.0\t0.1\tN/A"};
    for (int i = 0; i < 5; ++i) listview_append_row(list, rows[i], i, false);
    ASSERT_TRUE(platform::render_window_png(host_, (png_folder() / "result_list_difference.png").string()));
    const COLORREF expected[] = {RGB(120, 255, 120), RGB(250, 250, 50), RGB(250, 150, 30), RGB(255, 120, 120), RGB(112, 48, 160)};
    for (int row = 0; row < 5; ++row) EXPECT_EQ(cell_colour(list, row, 7, results_list_customdraw_difference), expected[row]) << row;
    g_harm_table_mode = HTM_ABSOLUTE;
}

} // namespace
