// The harmonics pane's list makes its rows when shown; every cell reads as it did when the list
// kept each row's texts, through a run (results rows shown in between) and after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "panes/harm_pane.h"
#include "panes/harm_pane_rows.h"
#include "tests/panes/harm_results_band_kept.h"
#include "tests/testrun/scattered_harm_test.h"
#include "tests/wizard/wizard_fixture.h"

namespace {

class HarmPaneRowsTest : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        band_.emplace();  // the run scales the results window's amplitude range
        std::memcpy(saved_path_, g_harm_results_path, sizeof saved_path_);
        path_ = (std::filesystem::temp_directory_path() /
                 ("caldrix-pane-rows-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".DAT"))
                    .string();
        std::snprintf(g_harm_results_path, sizeof g_harm_results_path, "%s", path_.c_str());
        std::filesystem::remove(path_);
        g_harm_pane = HarmPaneState{};
        list_ = ui_find_control(HP_LIST);
        harm_pane_list_clear(list_);
        harm_pane_build_columns(list_);
        // The list as it was: a plain list given each row's texts.
        kept_ = CreateWindowExA(0, "SysListView32", "", WS_CHILD | LVS_REPORT, 0, 0, 900, 300, GetParent(list_),
                                nullptr, g_hinstance, nullptr);
        ASSERT_NE(kept_, nullptr);
        harm_pane_build_columns(kept_);
        for (int o = 0; o < HARM_ORDERS; ++o)
            g_harm_pane.results[o] = HarmOrderResult{static_cast<double>(o % 3), 0.01 * o, 0.005 * o, 0.1 * o};
    }

    void TearDown() override {
        DestroyWindow(kept_);
        harm_pane_list_clear(list_);
        g_harm_pane = HarmPaneState{};
        std::filesystem::remove(path_);
        std::memcpy(g_harm_results_path, saved_path_, sizeof saved_path_);
        band_.reset();
        WizardFixture::TearDown();
    }

    static std::string cell(HWND list, int row, int column) {
        char text[260] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }

    // Every cell of the pane's list against the kept list, the rows from the last back to the first.
    void expect_same_cells() const {
        const int rows = static_cast<int>(SendMessageA(kept_, LVM_GETITEMCOUNT, 0, 0));
        ASSERT_EQ(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0), rows);
        for (int r = rows; r-- > 0;)
            for (int c = 0; c < 2 + 5 + HARM_ORDERS; ++c)
                ASSERT_EQ(cell(list_, r, c), cell(kept_, r, c)) << "row " << r << ", column " << c;
    }

    void keep_data_row(const HarmonicSample& record, int number) const {
        char row[2048];
        harm_pane_data_row(record, number, row, sizeof row);
        listview_append_row(kept_, row, 0, false);
    }

    void keep_results_rows() const {
        SendMessageA(kept_, LVM_DELETEALLITEMS, 0, 0);
        for (int order = 2; order <= HARM_ORDERS; ++order) {
            char row[HARM_PANE_RESULTS_ROW_SIZE];
            harm_pane_results_row(order, row, sizeof row);
            listview_append_row(kept_, row, 0, false);
        }
    }

    static void append_to_file(const HarmonicSample& record) {
        std::FILE* file = std::fopen(g_harm_results_path, "ab");
        unsigned char bytes[HARMONIC_SAMPLE_SIZE];
        harmonic_sample_to_bytes(record, bytes);
        std::fwrite(bytes, 1, sizeof bytes, file);
        std::fclose(file);
    }

    std::string path_;
    char saved_path_[sizeof g_harm_results_path] = {};
    HWND list_ = nullptr;
    HWND kept_ = nullptr;
    std::optional<harm_results_band::BandKept> band_;
};

TEST_F(HarmPaneRowsTest, EveryCellReadsAsTheKeptTextsDuringAndAfterARun) {
    std::uint64_t seed = 11;
    const HarmTestRecord test = scattered_three_phase_test(1, 300, seed, true);
    const int count = static_cast<int>(test.records.size());
    HWND pane = GetParent(list_);
    g_harm_pane.run_state = HPR_RUNNING;
    int numbered = 0;
    for (int k = 0; k < count; ++k) {
        // A stretch of the run with the results layout chosen: the list shows the results rows,
        // and the data rows after it follow them, numbered on.
        const bool results_layout = k >= 400 && k < 420;
        g_harm_pane.table_mode = results_layout ? 1 : 0;
        append_to_file(test.records[k]);
        g_harm_pane_thread.last_index = k;
        harm_pane_read_back(pane);
        if (results_layout) {
            keep_results_rows();
        } else {
            keep_data_row(test.records[k], ++numbered);
        }
        if (k == 150 || k == 410) {
            ASSERT_NO_FATAL_FAILURE(expect_same_cells()) << "after record " << k;
        }
    }
    ASSERT_NO_FATAL_FAILURE(expect_same_cells());

    // After the run the data layout is filled from the file, numbered from 1.
    g_harm_pane.results_fetched = true;
    g_harm_pane.table_mode = 0;
    harm_pane_fill_data_list();
    SendMessageA(kept_, LVM_DELETEALLITEMS, 0, 0);
    for (int k = 0; k < count; ++k) keep_data_row(test.records[k], k + 1);
    ASSERT_NO_FATAL_FAILURE(expect_same_cells());

    harm_pane_fill_results_list();
    keep_results_rows();
    ASSERT_NO_FATAL_FAILURE(expect_same_cells());
}

// The rows' store on its own: rows past the end are empty, and a row whose run record is gone
// is empty rather than another's.
TEST(HarmPaneRows, RowsPastTheEndOrWithoutTheirRecordAreEmpty) {
    std::vector<HarmonicSample> records(3);
    for (std::size_t i = 0; i < records.size(); ++i) records[i].time_ms = 1000 * (i + 1);
    HarmPaneRows rows(&records);
    rows.append_text("2\tPass");
    for (std::size_t i = 0; i < records.size(); ++i) rows.append_run_record(i, static_cast<int>(i + 1));
    ASSERT_EQ(rows.size(), 4u);
    char expected[2048];
    harm_pane_data_row(records[2], 3, expected, sizeof expected);
    EXPECT_EQ(rows.row(3), expected);
    EXPECT_EQ(rows.row(0), "2\tPass");
    EXPECT_EQ(rows.row(4), "");
    HarmPaneRows beyond(&records);
    beyond.append_run_record(records.size(), 4);
    EXPECT_EQ(beyond.row(0), "");
    rows.clear();
    EXPECT_EQ(rows.size(), 0u);
    EXPECT_EQ(rows.row(0), "");
}

} // namespace
