// The "Connect" dialog (104) and the LAN instrument chooser (114).
#pragma once

#include "comms/comms.h"
#include "comms/connection_record.h"
#include "platform/winapi.h"

// The mode the dialog was opened with (0 the analyser, else the AC source) and the record it edits.
extern LPARAM g_connect_source_mode;
extern ConnectionRecord* g_connect_record;

// Dialog 104; lParam selects the mode. Ends with 2 on Cancel, with the identification result on Connect.
INT_PTR CALLBACK connect_dlgproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void connect_dlg_init(HWND hwnd, ConnectionRecord* conn);
void connect_dlg_command(HWND hwnd, int id, int code, HWND control);
bool connect_dlg_read(HWND hwnd, ConnectionRecord* conn);

// Dialog 114; lParam is a table of 256 LanDiscoveryRow. Ends with the chosen row index or -1.
INT_PTR CALLBACK lan_chooser_dlgproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Dialog 114 accepting only replies that begin with one of prefixes (ended by an empty entry),
// for the wizard's pages, which choose by page rather than by the Connect dialog's mode.
INT_PTR lan_chooser_open(HWND owner, LanDiscoveryRow* rows, const char* const* prefixes);
