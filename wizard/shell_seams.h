// What the wizard's data files use of the shell: the UI text table, the settings INI path
// and the private-profile functions.
#pragma once

#include "platform/winapi.h"

extern const char* const g_ui_text[4000];
extern char g_settings_ini_path[260];

UINT GetPrivateProfileIntA(LPCSTR app_name, LPCSTR key_name, INT default_value, LPCSTR file_name);
DWORD GetPrivateProfileStringA(LPCSTR app_name, LPCSTR key_name, LPCSTR default_value, LPSTR returned,
                               DWORD size, LPCSTR file_name);
DWORD GetPrivateProfileSectionNamesA(LPSTR returned, DWORD size, LPCSTR file_name);
BOOL WritePrivateProfileStringA(LPCSTR app_name, LPCSTR key_name, LPCSTR value, LPCSTR file_name);
