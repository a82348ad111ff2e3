// The Excel Print Screen: one page-sized sheet with the page head and the picture of the view the
// user sees, left open and unsaved in the spreadsheet application.
#include <exception>
#include <string>

#include "app/dates.h"
#include "app/neighbour_services.h"
#include "export/excel_blocks.h"
#include "export/excel_operations.h"
#include "export/excel_report_frame.h"
#include "export/export_job.h"
#include "export/export_outcome.h"
#include "export/text16.h"
#include "reports/flicker_excel_styles.h"

namespace {

constexpr char kSheetName[] = "Caldrix Print Screen";
constexpr int kColumns = 12;
constexpr int kPictureInset = 5;
constexpr char kCaption[] = "Print Screen";
constexpr char kKeptText[] = "The Print Screen is saved as\n";

// The title row: the sheet's name, then what the picture shows when the caller named it.
std::string title_of(const char* shows) {
    std::string title = kSheetName;
    if (shows && *shows) title += std::string(": ") + shows;
    return title;
}

void write_page(ExcelReportFrame& f, const std::string& bitmap, int phase, const std::string& title) {
    IDispatch* sheet = f.report_sheet();
    const ExportOptions& options = f.options();
    const int rows = f.rows_per_page;
    excel_row_heights_header(sheet, options, rows, 1);
    excel_column_layout_a(sheet, 1, options.page_format);
    int counter = 1;
    const int total = 1;
    char version[8] = {};
    excel_write_instrument_block(sheet, options, test_date_local_now(), counter, total, version, 1, 1, phase);
    excel_flicker_section_title(sheet, 1, 11, kColumns, title.c_str());
    DispatchPtr picture(excel_range(sheet, 1, 12, kColumns, rows));
    excel_set_merge_cells(picture.get());
    const std::u16string wide = text16_from_ansi(bitmap);
    excel_add_picture_sized(sheet, picture.get(), kPictureInset, wide.c_str());
    DispatchPtr frame(excel_range(sheet, 1, 1, kColumns, rows));
    for (int edge : {xl::kEdgeTop, xl::kEdgeRight, xl::kEdgeLeft, xl::kEdgeBottom}) {
        excel_set_edge_linestyle(frame.get(), edge, xl::kContinuous);
        excel_set_edge_weight(frame.get(), edge, xl::kMedium);
    }
    // The page is the one its header counts, whatever the printer's margins leave of the paper.
    excel_fit_to_one_page(sheet, options.page_format == PAGE_LETTER ? xl::kPaperLetter : xl::kPaperA4);
}

// A page the spreadsheet application kept in a file when it was shown (it has no window here): the
// engineer hears where.
void tell_where_kept(IDispatch* workbook) {
    const std::string kept = excel_full_name(workbook);
    if (kept.find('/') == std::string::npos) return;
    MessageBoxA(nullptr, (std::string(kKeptText) + kept).c_str(), kCaption, MB_OK | MB_ICONINFORMATION);
}

} // namespace

void excel_print_screen(const char* bitmap_path, const ExportOptions& given, int phase, const char* shows) {
    // The page is never saved, protected or marked final, and its title is the test's own: the
    // report title belongs to the immunity tests' exports.
    ExportOptions options = given;
    options.report_title[0] = '\0';
    options.read_only = 0;
    options.single_worksheet = 0;
    options.excel_save_path[0] = u'\0';
    const std::string bitmap = bitmap_path ? bitmap_path : "";
    const std::string title = title_of(shows);
    try {
        ExcelReportFrame frame(EXCEL_PRINT_SCREEN, options, nullptr, -1);
        frame.report_sheet_name = kSheetName;
        if (frame.run({}, [&](ExcelReportFrame& f) { write_page(f, bitmap, phase, title); })) tell_where_kept(frame.workbook());
    } catch (const std::exception& e) {
        // A Print Screen that goes wrong ends itself, never the program.
        export_outcome_fail(std::string("the Excel Print Screen failed: ") + e.what());
    }
}
