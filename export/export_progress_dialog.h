// The "Export Progress" dialog (resource 137) and the export worker thread it starts.
#pragma once

#include "export/export_job.h"

inline constexpr int EXPORT_PROGRESS_DIALOG = 137;
inline constexpr int EXPORT_START_TIMER = 40020;   // the one-shot timer, 1 s after opening
inline constexpr int EXPORT_START_WORKER = 40026;
inline constexpr int EXPORT_COMPLETE = 1388;       // lParam: the completion text, or none
inline constexpr int IDC_EXPORT_PROGRESS = 1138;
inline constexpr int IDC_EXPORT_PAGES = 1139;
inline constexpr int IDC_EXPORT_STATUS = 1140;
inline constexpr int IDC_EXPORT_CLOSE = 1389;

// The dialog's own job, read by the worker for the whole export.
extern ExportJob g_export_job;

INT_PTR CALLBACK export_progress_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
DWORD WINAPI export_worker(LPVOID job);
