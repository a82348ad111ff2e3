// The records of one export request: its kind, the user's export choices, and the job that the
// progress dialog and its worker carry.
#pragma once

#include <cstdint>
#include <memory>

#include "app/dates.h"
#include "platform/winapi.h"
#include "testrun/flicker_records.h"  // ExportSeriesPair, the flicker series an export copies

struct HarmSeriesSnapshot;

// The report to build: 0-9 Excel reports, 10-18 PDF reports.
enum ExportKind : int {
    EXPORT_HARMONICS_EXCEL = 0,
    EXPORT_FLICKER_EXCEL = 1,
    EXPORT_DIPS_EXCEL = 2,
    EXPORT_DC_DIPS_EXCEL = 3,
    EXPORT_IH_EXCEL = 4,
    EXPORT_FLICKER_SIM_EXCEL = 5,
    EXPORT_INRUSH_EVAL_EXCEL = 6,
    EXPORT_DC_RIPPLE_EXCEL = 7,
    EXPORT_VFLUCT_EXCEL = 8,
    EXPORT_FVAR_EXCEL = 9,
    EXPORT_HARMONICS_PDF = 10,
    EXPORT_FLICKER_PDF = 11,
    EXPORT_DIPS_PDF = 12,
    EXPORT_IH_PDF = 13,
    EXPORT_FVAR_PDF = 14,
    EXPORT_VFLUCT_PDF = 15,
    EXPORT_DC_DIPS_PDF = 16,
    EXPORT_DC_RIPPLE_PDF = 17,
    EXPORT_FLICKER_SIM_PDF = 18,
};


// Excel page formats.
enum ExcelPageFormat : std::int32_t {
    PAGE_A4 = 0,
    PAGE_JAPANESE_A4_OPTION_2 = 1,
    PAGE_JAPANESE_A4_OPTION_1 = 2,
    PAGE_LETTER = 3,
    PAGE_KOREAN_A4 = 4,
};

inline constexpr int EXPORT_PATH_SIZE = 260;
inline constexpr int EXPORT_TITLE_SIZE = 256;

struct ExportOptions {
    std::uint8_t single_worksheet = 0;
    std::int32_t page_format = PAGE_A4;
    std::int32_t reserved = 0;
    std::int32_t phases = 0;  // bit 0 phase 1, bit 1 phase 2, bit 2 phase 3
    std::uint8_t read_only = 0;
    WCHAR excel_save_path[EXPORT_PATH_SIZE] = {};
    std::uint8_t add_db_graphs = 0;
    std::uint8_t show_invalid = 0;
    char report_title[EXPORT_TITLE_SIZE] = {};
};

struct ExportJob {
    char path[EXPORT_PATH_SIZE] = {};
    int integer = 0;
    TestDate test_date = {};
    std::uint8_t option_byte = 0;
    int kind = 0;
    ExportSeriesPair series{};
    // The harmonics series as the window held it at the launch; its reports read nothing else of it.
    std::shared_ptr<const HarmSeriesSnapshot> harm_series{};
    ExportOptions options{};
    HANDLE thread = nullptr;
    HWND dialog = nullptr;
    int phase = 0;

    static void assign(ExportJob& target, const ExportJob& source);
};

// The user's export choices, left by the Export dialogs; all zero at start.
extern ExportOptions g_export_options;
// The target path that the Export dialogs leave for PDF, text, CSV and own test-file exports.
extern char g_export_path[EXPORT_PATH_SIZE];

// Launchers: each runs the "Export Progress" dialog for one job and returns when it is closed.
void export_start_harmonics_excel(HWND parent, const char* results_path, int integer, TestDate date,
                                  ExportOptions options, std::uint8_t option_byte, int phase);
void export_start_flicker_excel(HWND parent, const char* results_path, int integer, ExportSeriesPair series,
                                TestDate date, ExportOptions options, std::uint8_t option_byte, int phase);
void export_start_harmonics_pdf(HWND parent, const char* path, TestDate date, ExportOptions options, int phase);
void export_start_flicker_pdf(HWND parent, const char* path, TestDate date, ExportOptions options, int phase);
void export_start_dips_pdf(HWND parent, const char* path, TestDate date, ExportOptions options, int phase);
void export_start_ih_pdf(HWND parent, const char* path, TestDate date, ExportOptions options);
void export_start_fvar_pdf(HWND parent, const char* path, TestDate date, ExportOptions options);
void export_start_vfluct_pdf(HWND parent, const char* path, TestDate date, ExportOptions options);
void export_start_dc_dips_pdf(HWND parent, const char* path, TestDate date, ExportOptions options);
void export_start_dc_ripple_pdf(HWND parent, const char* path, TestDate date, ExportOptions options);
void export_start_flicker_sim_pdf(HWND parent, const char* path, TestDate date, ExportOptions options);
void export_start_dips_excel(HWND parent, int integer, TestDate date, ExportOptions options);
void export_start_dc_dips_excel(HWND parent, int integer, TestDate date, ExportOptions options);
void export_start_ih_excel(HWND parent, int integer, TestDate date, ExportOptions options);
void export_start_flicker_sim_excel(HWND parent, int integer, TestDate date, ExportOptions options);
void export_start_dc_ripple_excel(HWND parent, int integer, TestDate date, ExportOptions options);
void export_start_vfluct_excel(HWND parent, int integer, TestDate date, ExportOptions options);
void export_start_fvar_excel(HWND parent, int integer, TestDate date, ExportOptions options);
