// Builders that create, show and dress the controls of each window in its WM_CREATE.
#pragma once

#include "platform/winapi.h"

void ui_create_main_controls(HWND window);
void ui_create_wizard_controls(HWND window);

void ui_create_wizard_test_controls(HWND window);
void ui_create_dips_controls(HWND window);
void ui_create_dcdips_controls(HWND window);
void ui_create_ih_controls(HWND window);
void ui_create_fsim_controls(HWND window);
void ui_create_inrush_eval_controls(HWND window);
void ui_create_imped_controls(HWND window);
void ui_create_dc_ripple_controls(HWND window);
void ui_create_vfluct_controls(HWND window);
void ui_create_fvar_controls(HWND window);
// These two also run on every showing: the first call creates, every call shows and enables.
void ui_create_inrush_controls(HWND window, bool series_complete, bool enable_as_connected);
// The inrush window's making: its controls as for a first showing, the test's state left alone.
void ui_make_inrush_controls(HWND window);
void ui_create_waveform_controls(HWND window, bool enable_as_connected);
