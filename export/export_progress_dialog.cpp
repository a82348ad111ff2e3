// The export progress dialog and its worker: the worker runs the report of the job's kind and
// tells the dialog how it ended; the dialog joins it within a bound and offers Close.
#include "export/export_progress_dialog.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/timer_services.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "export/excel_report_frame.h"
#include "export/export_outcome.h"
#include "export/report_generators.h"

ExportJob g_export_job;

namespace {

constexpr DWORD kJoinBoundMs = 10000;
constexpr double kStartDelayMs = 1000;
constexpr UINT kMarqueeMs = 30;
constexpr std::size_t kStatusShown = 127;
constexpr char kFailedPrefix[] = "Export Failed: ";

int g_page_total = 0;
int g_pages_counted = 0;
// The worker's completion text; it lives until the next export.
std::string g_completion_text;

void set_item_text(HWND dialog, int id, const char* text) {
    SetWindowTextA(GetDlgItem(dialog, id), text);
}

// Calls the generator of the job's kind, in the order the kinds are tested.
void run_generator(ExportJob* job) {
    const ExportJob& j = *job;
    switch (j.kind) {
    case EXPORT_HARMONICS_EXCEL:
        harm_export_excel(job, j.integer, j.test_date, j.options, j.option_byte, j.dialog, j.phase);
        break;
    case EXPORT_HARMONICS_PDF: harm_export_pdf(job, j.test_date, j.options, j.dialog, j.phase); break;
    case EXPORT_FLICKER_PDF: flicker_export_pdf(job, j.test_date, j.options, j.dialog, j.phase); break;
    case EXPORT_FLICKER_EXCEL: {
        ExportSeriesPair series = j.series;
        flicker_export_excel(job, j.integer, series, j.test_date, j.options, j.option_byte, j.dialog, j.phase);
        break;
    }
    case EXPORT_DIPS_EXCEL: dips_export_excel(job, j.integer, j.test_date, j.options, j.dialog); break;
    case EXPORT_DC_DIPS_EXCEL: dcdips_export_excel(job, j.integer, j.test_date, j.options, j.dialog); break;
    case EXPORT_DC_DIPS_PDF: dcdips_export_pdf(job, j.test_date, j.options, j.dialog); break;
    case EXPORT_DC_RIPPLE_EXCEL: dcripple_export_excel(job, j.integer, j.test_date, j.options, j.dialog); break;
    case EXPORT_DC_RIPPLE_PDF: dcripple_export_pdf(job, j.test_date, j.options, j.dialog); break;
    case EXPORT_IH_EXCEL: ih_export_excel(job, j.integer, j.test_date, j.options, j.dialog); break;
    case EXPORT_IH_PDF: ih_export_pdf(job, j.test_date, j.options, j.dialog); break;
    case EXPORT_FLICKER_SIM_EXCEL: flicker_sim_export_excel(job, j.integer, j.test_date, j.options, j.dialog); break;
    case EXPORT_FLICKER_SIM_PDF: flicker_sim_export_pdf(job, j.test_date, j.options, j.dialog); break;
    case EXPORT_INRUSH_EVAL_EXCEL: inrush_eval_export_excel(job, j.integer, j.test_date, j.options, j.dialog); break;
    case EXPORT_VFLUCT_EXCEL: vfluct_export_excel(job, j.integer, j.test_date, j.options, j.dialog); break;
    case EXPORT_VFLUCT_PDF: vfluct_export_pdf(job, j.test_date, j.options, j.dialog); break;
    case EXPORT_FVAR_EXCEL: fvar_export_excel(job, j.integer, j.test_date, j.options, j.dialog); break;
    case EXPORT_FVAR_PDF: fvar_export_pdf(job, j.test_date, j.options, j.dialog); break;
    case EXPORT_DIPS_PDF: dips_export_pdf(job, j.test_date, j.options, j.dialog); break;
    default:
        MessageBoxA(j.dialog, "Unable to export to excel", "Error: Excel", MB_OK | MB_ICONINFORMATION);
        export_outcome_fail("unknown export kind " + std::to_string(j.kind));
        break;
    }
}

void on_init(HWND dialog, const ExportJob* launcher_job) {
    for (int id : {IDC_EXPORT_PROGRESS, IDC_EXPORT_STATUS, IDC_EXPORT_PAGES})
        SendMessageA(GetDlgItem(dialog, id), WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[0]), FALSE);
    ShowWindow(GetDlgItem(dialog, IDC_EXPORT_CLOSE), SW_HIDE);
    ExportJob::assign(g_export_job, *launcher_job);
    g_export_job.dialog = dialog;
    char status[128];
    std::snprintf(status, sizeof status, g_ui_text[2562], g_export_job.phase + 1);
    set_item_text(dialog, IDC_EXPORT_STATUS, status);
    HWND bar = GetDlgItem(dialog, IDC_EXPORT_PROGRESS);
    SetWindowLongPtrA(bar, GWL_STYLE, GetWindowLongPtrA(bar, GWL_STYLE) | PBS_MARQUEE);
    SendMessageA(bar, PBM_SETMARQUEE, TRUE, kMarqueeMs);
    timer_oneshot_add(timer_oneshot_service(), kStartDelayMs, dialog, EXPORT_START_TIMER, true);
    center_window_on_monitor(dialog, GetWindow(dialog, GW_OWNER));
}

void on_start_worker(HWND dialog) {
    g_export_job.thread = CreateThread(nullptr, 0, export_worker, &g_export_job, 0, nullptr);
    if (!g_export_job.thread) {
        // Without a worker no completion would ever come and the dialog could not be closed.
        g_completion_text = std::string(kFailedPrefix) + "the export could not be started";
        PostMessageA(dialog, WM_COMMAND, EXPORT_COMPLETE, reinterpret_cast<LPARAM>(g_completion_text.c_str()));
    }
}

void on_complete(HWND dialog, LPARAM lparam) {
    comms_log_write("PDF: Closing Thread\n");
    if (g_export_job.thread) {
        WaitForSingleObject(g_export_job.thread, kJoinBoundMs);
        CloseHandle(g_export_job.thread);
        comms_log_write("PDF: Thread Joined \n");
    }
    const char* text = reinterpret_cast<const char*>(lparam);
    if (!text || !*text) text = "Completed!";
    const std::string shown(text, strnlen(text, kStatusShown));
    set_item_text(dialog, IDC_EXPORT_STATUS, shown.c_str());
    // A failure's reason needs more than the one line of "Export Completed": the status takes the
    // height above the Close button.
    if (std::strncmp(text, kFailedPrefix, std::strlen(kFailedPrefix)) == 0) {
        RECT area = {15, 2, 15 + 148, 2 + 26};
        MapDialogRect(dialog, &area);
        SetWindowPos(GetDlgItem(dialog, IDC_EXPORT_STATUS), nullptr, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(GetDlgItem(dialog, IDC_EXPORT_PROGRESS), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_EXPORT_PAGES), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_EXPORT_CLOSE), SW_SHOW);
    comms_log_write("PDF: Complete\n");
}

} // namespace

void ExportJob::assign(ExportJob& target, const ExportJob& source) {
    if (&target == &source) return;
    std::memcpy(target.path, source.path, sizeof target.path);
    target.integer = source.integer;
    target.test_date = source.test_date;
    target.option_byte = source.option_byte;
    target.kind = source.kind;
    target.series = source.series;
    target.harm_series = source.harm_series;
    target.options = source.options;
    target.thread = source.thread;
    target.dialog = source.dialog;
    target.phase = source.phase;
}

DWORD WINAPI export_worker(LPVOID parameter) {
    auto* job = static_cast<ExportJob*>(parameter);
    comms_log_write("PDF: Thread\n");
    export_outcome_reset();
    try {
        run_generator(job);
    } catch (const std::exception& e) {
        // A report must not let an exception end the program from this thread.
        export_outcome_fail(e.what());
    } catch (...) {
        export_outcome_fail("an unexpected error");
    }
    comms_log_write("PDF: Thread End\n");
    const std::string failure = export_outcome_failure();
    g_completion_text = failure.empty() ? "Export Completed" : kFailedPrefix + failure;
    PostMessageA(job->dialog, WM_COMMAND, EXPORT_COMPLETE, reinterpret_cast<LPARAM>(g_completion_text.c_str()));
    return 0;
}

INT_PTR CALLBACK export_progress_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        on_init(dialog, reinterpret_cast<const ExportJob*>(lparam));
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    char text[64];
    switch (LOWORD(wparam)) {
    case EXPORT_START_TIMER: PostMessageA(dialog, WM_COMMAND, EXPORT_START_WORKER, 0); break;
    case EXPORT_START_WORKER: on_start_worker(dialog); break;
    case EXPORT_PAGE_TOTAL:
        g_page_total = static_cast<int>(lparam);
        std::snprintf(text, sizeof text, "Page 0/%d", g_page_total);
        set_item_text(dialog, IDC_EXPORT_PAGES, text);
        g_pages_counted = 0;
        break;
    case EXPORT_PAGE_STEP:
        std::snprintf(text, sizeof text, "Pages Exported: %d/%d", g_pages_counted, g_page_total);
        set_item_text(dialog, IDC_EXPORT_PAGES, text);
        ++g_pages_counted;
        break;
    case EXPORT_COMPLETE: on_complete(dialog, lparam); break;
    case IDC_EXPORT_CLOSE:
        comms_log_write("PDF: End Dialog\n");
        EndDialog(dialog, 0);
        break;
    }
    return FALSE;
}
