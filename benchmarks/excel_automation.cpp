// The automation layer's cost per call, and the time of a 20,000-call workbook built and saved
// through it, against the 1 ms a call that the out-of-process application's pause imposed.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "export/excel_automation.h"
#include "export/excel_blocks.h"
#include "export/excel_operations.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr double kFloorPerCall = 1e-3;  // the pause after every call of the original layer
constexpr int kWorkbookCalls = 20000;
constexpr int kSingleCalls = 200000;

} // namespace

int main() {
    IDispatch *a = nullptr, *b = nullptr, *w = nullptr;
    int version = 0;
    if (excel_start(&a, &b, &w, &version) != 0) {
        std::puts("the automation server did not start");
        return 1;
    }
    DispatchPtr app(a), books(b), book(w);
    DispatchPtr sheet(excel_active_sheet(app.get()));

    // One property write, by name, again and again.
    {
        DispatchPtr range(excel_range(sheet.get(), 1, 1, 4, 1));
        const auto start = Clock::now();
        for (int i = 0; i < kSingleCalls; ++i) excel_set_horizontal_alignment(range.get(), i % 2 ? -4108 : -4131);
        const double s = seconds_since(start);
        std::printf("single property write: %d calls in %.3f s, %.2f us a call\n", kSingleCalls, s,
                    s / kSingleCalls * 1e6);
    }

    // A report-shaped workbook: page heads, layouts and rows of values until 20,000 calls.
    const std::uint64_t calls_before = g_excel_call_count;
    const auto start = Clock::now();
    ExportOptions options;
    TestDate date = {5, 4, 3, 2, 1, 124, 0, 0, 0};
    int page = 1, total = 999;
    char short_version[8];
    int row = 1;
    while (g_excel_call_count - calls_before < kWorkbookCalls) {
        excel_row_heights_header(sheet.get(), options, 59, row);
        excel_column_layout_a(sheet.get(), 1, options.page_format);
        excel_write_instrument_block(sheet.get(), options, date, page, total, short_version, 1, row, 0);
        for (int r = row + 10; r < row + 59 && g_excel_call_count - calls_before < kWorkbookCalls; ++r) {
            DispatchPtr cell(excel_range(sheet.get(), 2, r, 4, r));
            excel_set_merge_cells(cell.get());
            excel_set_value(cell.get(), 1, 1, std::to_string(r * 0.125).c_str());
            excel_set_number_format(cell.get(), "0.000");
            excel_set_border_weight(cell.get(), 2);
        }
        row += 60;
    }
    const double build_s = seconds_since(start);
    const std::uint64_t calls = g_excel_call_count - calls_before;
    const std::string path = (std::filesystem::temp_directory_path() / "caldrix_bench_workbook.xlsx").string();
    const std::u16string wide(path.begin(), path.end());
    const auto save_start = Clock::now();
    excel_save_as(book.get(), wide.c_str());
    const double save_s = seconds_since(save_start);
    std::filesystem::remove(path);

    const double total_s = build_s + save_s;
    const double floor_s = static_cast<double>(calls) * kFloorPerCall;
    std::printf("workbook: %llu calls, %d pages, built in %.3f s (%.2f us a call), saved in %.3f s\n",
                static_cast<unsigned long long>(calls), page - 1, build_s, build_s / calls * 1e6, save_s);
    std::printf("total %.3f s against a floor of %.1f s: %.1f%% of the floor, %s the goal of 1/25 (%.2f s)\n",
                total_s, floor_s, total_s / floor_s * 100, total_s < floor_s / 25 ? "within" : "OUTSIDE",
                floor_s / 25);
    std::printf("rejected calls: %d\n", g_excel_error_count);
    return 0;
}
