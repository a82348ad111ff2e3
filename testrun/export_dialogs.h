// The Export dialog of a finished harmonics or flicker test and its Export Settings dialog, and
// the start of the export the engineer chose.
#pragma once

#include "platform/winapi.h"

// Result of the Export dialog: what to produce.
enum ExportTarget : int {
    EXPORT_CANCELLED = -1,
    EXPORT_TEXT = 0,
    EXPORT_EXCEL = 1,
    EXPORT_TEST_FILE = 2,
    EXPORT_PDF = 3,
};

inline constexpr int EXPORT_DIALOG = 130;
inline constexpr int EXPORT_SETTINGS_DIALOG = 222;

// The dialog's edited paths and the time it opened, kept for the program's life.
extern char g_export_dialog_path[260];
extern WCHAR g_export_excel_path[260];
extern SYSTEMTIME g_export_dialog_time;

INT_PTR CALLBACK dlg_test_export(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK dlg_export_settings(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Shows the controls of a choice (1 Excel, 3 PDF, any other a plain file) in an export dialog.
void export_dlg_show_controls(HWND dialog, int choice);

// The page-size radio buttons shared by the Export Settings and Print Screen Format dialogs.
void page_format_select(HWND dialog, int page_format);
int page_format_selected(HWND dialog);

// Appends the extension when the path does not hold it anywhere; false when the result would
// not fit a path of 260 characters or the path is empty or the placeholder text.
bool export_path_with_extension(const char* path, const char* extension, char (&out)[260]);

// Starts the export a harmonics or flicker Export dialog chose, after it returned.
void test_export_harmonics(HWND window, int target);
void test_export_flicker(HWND window, int target);
