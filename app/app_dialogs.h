// The program's small shared modal dialogs: About, Import User Logo and Setting Up.
#pragma once

#include "platform/winapi.h"

// Template 105; opened with no parameter.
INT_PTR CALLBACK about_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Template 138; opened with no parameter. Ends with 1 after Save, 0 after Cancel or Close.
INT_PTR CALLBACK import_logo_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Template 177; opened with the address of the caller's SettingUpTask.
INT_PTR CALLBACK setting_up_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The logo held for saving across openings of Import User Logo, and the file it came from.
extern HBITMAP g_logo_choice;
extern char g_logo_choice_path[MAX_PATH];
