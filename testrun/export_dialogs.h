// The Export dialog of a finished harmonics or flicker test and its Export Settings dialog, and
// the start of the export the engineer chose.
#pragma once

#include <string>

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

// The text a location field shows while no location is chosen.
inline constexpr const char* EXPORT_LOCATION_PLACEHOLDER = "File Location...";

// A save dialog's filter list of one kind: the description and the pattern, each NUL-ended, and
// one more NUL.
std::string export_save_filter(const char* description, const char* pattern);

// Takes the Excel path an export dialog holds into the export options, adding ".xlsx" where the
// path holds none. False, after saying why, when a read-only workbook has no usable location.
bool export_take_excel_path(HWND dialog, bool read_only, bool field_empty, const WCHAR* chosen);

// Starts the export a harmonics or flicker Export dialog chose, after it returned.
void test_export_harmonics(HWND window, int target);
void test_export_flicker(HWND window, int target);
