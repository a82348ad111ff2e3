// The Excel report frame.
#include "export/excel_report_frame.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/file_utils.h"
#include "app/number_format.h"
#include "app/settings.h"
#include "app/ui_text.h"
#include "comms/comms.h"
#include "export/excel_operations.h"
#include "export/export_outcome.h"
#include "export/text16.h"

namespace {

constexpr int kRowsPerPage = 59;
constexpr int kLetterRowsLess = 3;
constexpr int kJapaneseOption2RowsMore = 4;
constexpr int kMaxSaveTries = 100;
constexpr std::size_t kMaxExtension = 31;

constexpr char kQuestionB[] =
    "Caldrix is compatable with Excel 2007 and later\nExporting on an older verison of excel may cause the "
    "program to crash\n\nContinue?";
constexpr char kQuestionC[] =
    "Caldrix was unable to auto-detect which version of Microsoft Excel is on your computer\nCaldrix supports "
    "Excel 2007 and onwards, exporting on an older verison may cause the program to crash\nID:%d\nContinue?";

bool per_phase(int kind) {
    return kind == EXPORT_HARMONICS_EXCEL || kind == EXPORT_FLICKER_EXCEL;
}

} // namespace

int excel_clearing_passes(int kind, int version) {
    if (version == 15) return 0;
    if (kind == EXPORT_HARMONICS_EXCEL && version == 16) return 0;
    switch (kind) {
    case EXPORT_HARMONICS_EXCEL:
    case EXPORT_FLICKER_EXCEL:
    case EXCEL_PRINT_SCREEN: return 2;
    case EXPORT_FLICKER_SIM_EXCEL:
    case EXPORT_INRUSH_EVAL_EXCEL: return 4;
    default: return 3;
    }
}

ExcelReportFrame::ExcelReportFrame(int kind, const ExportOptions& options, HWND dialog, int phase)
    : kind_(kind), options_(options), dialog_(dialog), phase_(phase) {
    g_excel_error_count = 0;
    imbue_number_format(stream, g_num_format_type);
    stream.setf(std::ios::fixed, std::ios::floatfield);
    stream.precision(5);
    rows_per_page = kRowsPerPage;
    if (options.page_format == PAGE_LETTER && kind != EXPORT_HARMONICS_EXCEL) rows_per_page -= kLetterRowsLess;
    if (options.page_format == PAGE_JAPANESE_A4_OPTION_2) rows_per_page += kJapaneseOption2RowsMore;
}

ExcelReportFrame::~ExcelReportFrame() {
    for (auto it = further_.rbegin(); it != further_.rend(); ++it) (*it)->release();
    report_.release();
    book_.release();
    books_.release();
    app_.release();
    if (com_started_) CoUninitialize();
}

bool ExcelReportFrame::run(const std::vector<const char*>& further_sheets,
                           const std::function<void(ExcelReportFrame&)>& pages) {
    try {
        if (!start() || !judge_version()) return false;
        clear_default_sheets(excel_clearing_passes(kind_, version_));
        plan_sheets(further_sheets);
        pages(*this);
        finish_sheets();
        save();
        show();
        return true;
    } catch (const ExcelErrorException&) {
        fail_too_many_errors();
        return false;
    }
}

bool ExcelReportFrame::start() {
    IDispatch* app = nullptr;
    IDispatch* books = nullptr;
    IDispatch* book = nullptr;
    com_started_ = true;  // excel_start initialises COM on every way
    const int status = excel_start(&app, &books, &book, &version_);
    app_.reset(app);
    books_.reset(books);
    book_.reset(book);
    if (status == 0) return true;
    const char* text = g_ui_text[status == -1 ? 1010 : 1012];
    MessageBoxA(nullptr, text, g_ui_text[921], MB_OK | MB_ICONINFORMATION);
    export_outcome_fail(text);
    return false;
}

// Asks about an unsupported or unknown version; No ends the report.
bool ExcelReportFrame::judge_version() {
    const bool harmonics = kind_ == EXPORT_HARMONICS_EXCEL;
    const int v = version_;
    if (v == 15 || v == 16 || v == 12 || v == 14) {
        if (harmonics && (v == 12 || v == 14)) comms_log_write("***Excel Version successfully detected***\n");
        return true;
    }
    if (v == -3 || v == -4) {
        if (harmonics) comms_log_write("***Excel Version not found***\n");
        return true;
    }
    int answer = IDYES;
    if (v < 12) {
        if (harmonics) comms_log_write("***Excel Version not suported***\n");
        // The harmonics report's own question has no text of its own; it asks as the others do.
        answer = MessageBoxA(nullptr, kQuestionB, "Unsupported Excel Version", MB_YESNO | MB_ICONEXCLAMATION);
    } else {
        if (harmonics) comms_log_write("*** Unable to Auto-detect Excel***\n");
        char text[1024];
        std::snprintf(text, sizeof text, kQuestionC, per_phase(kind_) ? v : v - 9000);
        answer = MessageBoxA(nullptr, text, "Unknown Excel Version", MB_YESNO | MB_ICONEXCLAMATION);
    }
    if (answer == IDYES) return true;
    export_outcome_fail("Excel export cancelled at the Excel version question");
    return false;
}

// Each pass deletes the active sheet; the sheet active afterwards is the default sheet.
void ExcelReportFrame::clear_default_sheets(int passes) {
    for (int i = 0; i < passes; ++i) {
        DispatchPtr sheet(excel_active_sheet(app_.get()));
        excel_delete(sheet.get());
    }
    report_.reset(excel_active_sheet(app_.get()));
}

void ExcelReportFrame::plan_sheets(const std::vector<const char*>& further_sheets) {
    const bool single = options_.single_worksheet && per_phase(kind_);
    if (!single && !further_sheets.empty()) {
        for (const char* name : further_sheets) {
            auto holder = std::make_unique<DispatchPtr>(excel_add_sheet(book_.get()));
            excel_set_sheet_name(holder->get(), name);
            further_.push_back(std::move(holder));
        }
        excel_delete(report_.get());
        report_.reset(excel_add_sheet(book_.get()));
    }
    excel_set_sheet_name(report_.get(), report_sheet_name ? report_sheet_name : g_ui_text[1058]);
}

void ExcelReportFrame::progress_total(int total) {
    page_total = total;
    const WPARAM command = EXPORT_PAGE_TOTAL;
    if (kind_ == EXPORT_HARMONICS_EXCEL) SendMessageA(dialog_, WM_COMMAND, command, total);
    else PostMessageA(dialog_, WM_COMMAND, command, total);
}

void ExcelReportFrame::progress_step() {
    const WPARAM command = EXPORT_PAGE_STEP;
    const bool send = kind_ == EXPORT_HARMONICS_EXCEL || (kind_ == EXPORT_FLICKER_EXCEL && steps_sent_ > 0);
    ++steps_sent_;
    if (send) SendMessageA(dialog_, WM_COMMAND, command, 0);
    else PostMessageA(dialog_, WM_COMMAND, command, 0);
}

void ExcelReportFrame::finish_sheets() {
    for (const auto& sheet : further_) {
        excel_invoke(EXCEL_METHOD, nullptr, sheet->get(), u"Select");
        excel_set_view(app_.get());
        if (options_.read_only) excel_protect(sheet->get());
    }
    if (options_.read_only) excel_protect(report_.get());
    excel_invoke(EXCEL_METHOD, nullptr, report_.get(), u"Select");
    excel_set_view(app_.get());
}

// The first free name of stem, phase suffix, "(n)" and extension; a failure says why.
void ExcelReportFrame::save() {
    const std::u16string path(options_.excel_save_path,
                              std::char_traits<char16_t>::length(options_.excel_save_path));
    const bool read_only = options_.read_only;
    if (!read_only && path.empty()) return;
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos || path.size() - dot > kMaxExtension) {
        const char* text = g_ui_text[read_only ? 2726 : 2727];
        MessageBoxA(nullptr, text, "Invalid Path", MB_OK);
        export_outcome_fail(text);
        return;
    }
    const std::u16string stem = path.substr(0, dot), extension = path.substr(dot);
    const std::u16string suffix = per_phase(kind_) ? text16_from_ansi("_ph" + std::to_string(phase_ + 1)) : u"";
    std::u16string name = stem + suffix + extension;
    int counter = 0;
    while (file_exists_w(name.c_str())) {
        if (++counter == kMaxSaveTries) break;
        name = stem + suffix + text16_from_ansi("(" + std::to_string(counter + 1) + ")") + extension;
    }
    if (counter == kMaxSaveTries) {
        const char* text = g_ui_text[read_only ? 2724 : 2725];
        MessageBoxA(nullptr, text, "Invalid Path", MB_OK);
        export_outcome_fail(text);
        return;
    }
    if (FAILED(excel_save_as(book_.get(), name.c_str())))
        export_outcome_fail("the workbook could not be saved as " + text16_to_ansi(name));
    else if (read_only)
        excel_mark_final(app_.get(), book_.get());
}

void ExcelReportFrame::show() {
    VARIANT visible;
    VariantInit(&visible);
    visible.vt = VT_I4;
    visible.lVal = 1;
    excel_invoke(EXCEL_PUT, nullptr, app_.get(), u"Visible", {visible});
}

void ExcelReportFrame::fail_too_many_errors() {
    std::string text;
    if (per_phase(kind_)) {
        std::ostringstream s;
        s << "Too many errors exporting to Excel." << "\n"
          << "Phase " << phase_ + 1 << "'s Excel Export has been cancelled. Please try again";
        text = s.str();
    } else {
        text = "Too many errors exporting to Excel. Excel Export has been cancelled. Please try again";
    }
    MessageBoxA(dialog_, text.c_str(), "Excel error", MB_OK);
    export_outcome_fail("too many errors exporting to Excel");
}
