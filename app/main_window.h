// The hidden main window: the frame of the classic panes, whose creation does the shared start-up work.
#pragma once

#include "platform/winapi.h"

constexpr int MAIN_MODE_HARMONICS = 1;
constexpr int MAIN_MODE_FLICKER = 2;

extern int g_main_mode;
extern char g_logo_path[MAX_PATH];
extern char g_user_logo_path[MAX_PATH];

LRESULT main_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Rewrites the maker logo at every start so the reports always find it.
void write_maker_logo();
// The program-wide state start-up sets before the hidden main window exists (it waits for its
// first use): the panes' run and range state, the settings, the logo file the reports use, and
// the harmonics mode.
void main_window_state_at_start();
void ui_update_main_mode();
void ui_show_flicker_controls(bool show);
void ui_show_harmonics_controls(bool show);
void ui_toggle_settings_panel(bool hide);
void ui_grow_pane_views();
