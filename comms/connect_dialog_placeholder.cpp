// Stand-in until the Connect dialog lands: the dialog ends at once as cancelled.
#include "comms/connect_dialog.h"

LPARAM g_connect_source_mode = 0;
ConnectionRecord* g_connect_record = nullptr;

INT_PTR CALLBACK connect_dlgproc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) EndDialog(hwnd, 2);
    return FALSE;
}
void connect_dlg_init(HWND, ConnectionRecord*) {}
void connect_dlg_command(HWND, int, int, HWND) {}
bool connect_dlg_read(HWND, ConnectionRecord*) { return false; }
INT_PTR CALLBACK lan_chooser_dlgproc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) EndDialog(hwnd, -1);
    return FALSE;
}
