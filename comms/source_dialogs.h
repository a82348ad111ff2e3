// The AC-source settings dialog (186) and the output dialog (225).
#pragma once

#include "platform/winapi.h"

// Dialog 186, no parameter: 1 after a successful Setup, 2 after Cancel.
INT_PTR CALLBACK source_setup_dlgproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Dialog 225, no parameter: 1 after Setup (g_source_transformer set from the choice), 2 after Cancel.
INT_PTR CALLBACK source_output_dlgproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
bool source_settings_validate(HWND dialog);
void source_settings_fill(HWND dialog);
