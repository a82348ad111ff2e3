// The launchers: each fills a job and runs the modal "Export Progress" dialog with it.
#include <cstring>

#include "app/startup.h"
#include "comms/comms.h"
#include "export/export_job.h"
#include "export/export_progress_dialog.h"
#include "testrun/harm_summary.h"

ExportOptions g_export_options;
char g_export_path[EXPORT_PATH_SIZE] = {};

namespace {

constexpr std::uint8_t kExcelOptionByte = 1;

// Runs the dialog over the job, with the path the job writes to or reads from when it has one.
void run_job(HWND parent, ExportJob job, const char* path = nullptr) {
    if (path) std::strncpy(job.path, path, EXPORT_PATH_SIZE - 1);
    DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(EXPORT_PROGRESS_DIALOG), parent, export_progress_dlgproc,
                    reinterpret_cast<LPARAM>(&job));
}

void launch_pdf(HWND parent, const char* path, TestDate date, const ExportOptions& options, int kind, int phase,
                const char* log_line = nullptr, std::shared_ptr<const HarmSeriesSnapshot> harm_series = nullptr) {
    if (!path || !*path) return;
    if (log_line) comms_log_write(log_line);
    run_job(parent,
            {.test_date = date, .kind = kind, .harm_series = std::move(harm_series), .options = options, .phase = phase},
            path);
}

void launch_excel(HWND parent, int integer, TestDate date, const ExportOptions& options, int kind) {
    run_job(parent,
            {.integer = integer, .test_date = date, .option_byte = kExcelOptionByte, .kind = kind, .options = options});
}

// The harmonics and flicker Excel reports need the test's results file to start.
void launch_per_phase_excel(HWND parent, const char* results_path, int integer, ExportSeriesPair series,
                            TestDate date, const ExportOptions& options, std::uint8_t option_byte, int kind,
                            int phase, std::shared_ptr<const HarmSeriesSnapshot> harm_series = nullptr) {
    if (!results_path || !*results_path) return;
    run_job(parent,
            {.integer = integer, .test_date = date, .option_byte = option_byte, .kind = kind,
             .series = std::move(series), .harm_series = std::move(harm_series), .options = options, .phase = phase},
            results_path);
}

} // namespace

void export_start_harmonics_excel(HWND parent, const char* results_path, int integer, TestDate date,
                                  ExportOptions options, std::uint8_t option_byte, int phase) {
    launch_per_phase_excel(parent, results_path, integer, {}, date, options, option_byte, EXPORT_HARMONICS_EXCEL,
                           phase, harm_take_series_snapshot());
}

void export_start_flicker_excel(HWND parent, const char* results_path, int integer, ExportSeriesPair series,
                                TestDate date, ExportOptions options, std::uint8_t option_byte, int phase) {
    launch_per_phase_excel(parent, results_path, integer, std::move(series), date, options, option_byte,
                           EXPORT_FLICKER_EXCEL, phase);
}

void export_start_harmonics_pdf(HWND parent, const char* path, TestDate date, ExportOptions options, int phase) {
    launch_pdf(parent, path, date, options, EXPORT_HARMONICS_PDF, phase, "PDF: request\n", harm_take_series_snapshot());
}
void export_start_flicker_pdf(HWND parent, const char* path, TestDate date, ExportOptions options, int phase) {
    launch_pdf(parent, path, date, options, EXPORT_FLICKER_PDF, phase);
}
void export_start_dips_pdf(HWND parent, const char* path, TestDate date, ExportOptions options, int phase) {
    launch_pdf(parent, path, date, options, EXPORT_DIPS_PDF, phase);
}
void export_start_ih_pdf(HWND parent, const char* path, TestDate date, ExportOptions options) {
    launch_pdf(parent, path, date, options, EXPORT_IH_PDF, 0);
}
void export_start_fvar_pdf(HWND parent, const char* path, TestDate date, ExportOptions options) {
    launch_pdf(parent, path, date, options, EXPORT_FVAR_PDF, 0);
}
void export_start_vfluct_pdf(HWND parent, const char* path, TestDate date, ExportOptions options) {
    launch_pdf(parent, path, date, options, EXPORT_VFLUCT_PDF, 0);
}
void export_start_dc_dips_pdf(HWND parent, const char* path, TestDate date, ExportOptions options) {
    launch_pdf(parent, path, date, options, EXPORT_DC_DIPS_PDF, 0);
}
void export_start_dc_ripple_pdf(HWND parent, const char* path, TestDate date, ExportOptions options) {
    launch_pdf(parent, path, date, options, EXPORT_DC_RIPPLE_PDF, 0);
}
void export_start_flicker_sim_pdf(HWND parent, const char* path, TestDate date, ExportOptions options) {
    launch_pdf(parent, path, date, options, EXPORT_FLICKER_SIM_PDF, 0);
}
void export_start_dips_excel(HWND parent, int integer, TestDate date, ExportOptions options) {
    launch_excel(parent, integer, date, options, EXPORT_DIPS_EXCEL);
}
void export_start_dc_dips_excel(HWND parent, int integer, TestDate date, ExportOptions options) {
    launch_excel(parent, integer, date, options, EXPORT_DC_DIPS_EXCEL);
}
void export_start_ih_excel(HWND parent, int integer, TestDate date, ExportOptions options) {
    launch_excel(parent, integer, date, options, EXPORT_IH_EXCEL);
}
void export_start_flicker_sim_excel(HWND parent, int integer, TestDate date, ExportOptions options) {
    launch_excel(parent, integer, date, options, EXPORT_FLICKER_SIM_EXCEL);
}
void export_start_dc_ripple_excel(HWND parent, int integer, TestDate date, ExportOptions options) {
    launch_excel(parent, integer, date, options, EXPORT_DC_RIPPLE_EXCEL);
}
void export_start_vfluct_excel(HWND parent, int integer, TestDate date, ExportOptions options) {
    launch_excel(parent, integer, date, options, EXPORT_VFLUCT_EXCEL);
}
void export_start_fvar_excel(HWND parent, int integer, TestDate date, ExportOptions options) {
    launch_excel(parent, integer, date, options, EXPORT_FVAR_EXCEL);
}
