// The wizard frame's state and the functions it calls on its five pages.
#pragma once

#include "platform/winapi.h"

// The current step, the step stored by the last change, and whether the engineer has reached
// the AC-source page (which keeps the earlier step buttons enabled).
extern int g_wizard_step;
extern int g_wizard_last_step;
extern bool g_wizard_source_step_reached;

// The one place where the wizard's step changes: 0 to 4 pages, 5 to 13 test windows,
// 20 the Test Setup page after a file load, -1 redraw, -2 the stored step.
void wizard_set_step(int step);

// Page procedures: the page area hands every message to the page of the current step.
LRESULT welcome_page_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT eut_page_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT setup_page_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT source_page_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT analyser_page_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Enter actions, run when a step is entered (not on a redraw).
void eut_page_enter();
void setup_page_enter();
void source_panel_fill();
void analyser_panel_refresh();

// Show (true) or hide (false) a page's controls.
void welcome_page_show(bool show);
void eut_page_show(bool show);
void setup_page_refresh(bool show);
void source_panel_show(bool show);
void analyser_panel_show(bool show);
