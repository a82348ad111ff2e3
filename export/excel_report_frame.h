// The frame every Excel report runs in: start, version judgement, default sheets, sheet plan,
// progress, finishing, the save under a free name, showing, and the report-ending failure.
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "export/excel_automation.h"
#include "export/export_job.h"

// Kind of the Excel Print Screen, which shares the frame's start and showing.
inline constexpr int EXCEL_PRINT_SCREEN = -1;

// Progress messages to the "Export Progress" dialog.
inline constexpr int EXPORT_PAGE_TOTAL = 40035;
inline constexpr int EXPORT_PAGE_STEP = 40036;

class ExcelReportFrame {
public:
    // Preparation: the failure count, the report text stream and the rows per page.
    ExcelReportFrame(int kind, const ExportOptions& options, HWND dialog, int phase);
    ~ExcelReportFrame();
    ExcelReportFrame(const ExcelReportFrame&) = delete;
    ExcelReportFrame& operator=(const ExcelReportFrame&) = delete;

    // Runs the report: `further_sheets` are added in this order (the first added ends up the last
    // tab) unless the report is a single sheet; `pages` writes the pages. False when the report
    // ended early (start failed, No at a version question, or too many failed calls).
    bool run(const std::vector<const char*>& further_sheets, const std::function<void(ExcelReportFrame&)>& pages);

    IDispatch* application() const { return app_.get(); }
    IDispatch* workbook() const { return book_.get(); }
    IDispatch* report_sheet() const { return report_.get(); }
    IDispatch* further_sheet(std::size_t i) const { return i < further_.size() ? further_[i]->get() : nullptr; }
    int version() const { return version_; }
    const ExportOptions& options() const { return options_; }

    // Progress: the page total once, then one step as each page begins.
    void progress_total(int total);
    void progress_step();

    std::ostringstream stream;  // numbers of the report, in the export number format
    int rows_per_page = 0;
    int current_row = 1;
    int page_counter = 1;
    int page_total = 0;
    // The report sheet's name; the Print Screen sheet has its own.
    const char* report_sheet_name = nullptr;

private:
    bool start();
    bool judge_version();
    void clear_default_sheets(int passes);
    void plan_sheets(const std::vector<const char*>& further_sheets);
    void finish_sheets();
    void save();
    void show();
    void fail_too_many_errors();

    int kind_;
    ExportOptions options_;
    HWND dialog_;
    int phase_;
    int version_ = 0;
    int steps_sent_ = 0;
    bool com_started_ = false;
    DispatchPtr app_, books_, book_, report_;
    std::vector<std::unique_ptr<DispatchPtr>> further_;
};

// The number of default-sheet clearing passes of a report kind for a version code; 0 when the
// code skips them.
int excel_clearing_passes(int kind, int version);
