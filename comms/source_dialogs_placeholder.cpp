// Stand-in until the AC-source dialogs land: each ends at once as cancelled.
#include "comms/source_dialogs.h"

INT_PTR CALLBACK source_setup_dlgproc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) EndDialog(hwnd, 2);
    return FALSE;
}
INT_PTR CALLBACK source_output_dlgproc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) EndDialog(hwnd, 2);
    return FALSE;
}
bool source_settings_validate(HWND) { return false; }
void source_settings_fill(HWND) {}
