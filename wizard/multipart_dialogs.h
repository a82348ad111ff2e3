// The Test Setup page's two small modal dialogs: the multi-part names (220) and one phase's
// external current shunt (224).
#pragma once

#include "platform/winapi.h"
#include "wizard/multipart_settings.h"

// Dialog 220, parameter: the MultiPartSettings* to edit. Ends with 1 (Continue, record
// stored) or 2 (Cancel, record untouched).
INT_PTR CALLBACK multipart_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Fonts, ticks and the four names from the record.
void multipart_dialog_load(HWND dialog, const MultiPartSettings* settings);
// The fourth part's name and "Include in Average?" follow the "Part 4" tick.
void multipart_dialog_enable(HWND dialog);

// Dialog 224, parameter: the phase index 0..2. Ends with 1 after a valid OK, 2 on Cancel or
// close; the typed numbers are stored even when a check refuses them.
INT_PTR CALLBACK shunt_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
