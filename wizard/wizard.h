// The wizard frame's state and the functions it calls on its five pages.
#pragma once

#include "platform/winapi.h"

// The current step, the step stored by the last change, and whether the engineer has reached
// the AC-source page (which keeps the earlier step buttons enabled).
extern int g_wizard_step;
extern int g_wizard_last_step;
extern bool g_wizard_source_step_reached;

// The wizard's steps: pages 0 to 4, test windows 5 to 13 (no 10).
enum WizardStep : int {
    WIZARD_STEP_REDRAW = -1,
    WIZARD_STEP_LAST = -2,
    WIZARD_STEP_WELCOME = 0,
    WIZARD_STEP_EUT = 1,
    WIZARD_STEP_TEST_SETUP = 2,
    WIZARD_STEP_SOURCE = 3,
    WIZARD_STEP_INSTRUMENT = 4,
    WIZARD_STEP_HARMONICS_FLICKER_TEST = 5,
    WIZARD_STEP_DIPS = 6,
    WIZARD_STEP_DC_DIPS = 7,
    WIZARD_STEP_HARMONICS_IMMUNITY = 8,
    WIZARD_STEP_FLICKER_SIMULATION = 9,
    WIZARD_STEP_DC_RIPPLE = 11,
    WIZARD_STEP_VOLTAGE_FLUCTUATION = 12,
    WIZARD_STEP_FREQUENCY_VARIATION = 13,
    WIZARD_STEP_LOADED_SETUP = 20,  // the Test Setup page after a file load; stored as 2
};

// The step bar's buttons. Three Test Setup buttons share one place; one of them shows.
constexpr int STEP_BUTTON_SETUP = 17000;
constexpr int STEP_BUTTON_SETUP_FLICKER = 17001;
constexpr int STEP_BUTTON_SETUP_HARMONICS = 17002;
constexpr int STEP_BUTTON_INSTRUMENT = 17003;
constexpr int STEP_BUTTON_SOURCE = 17004;
constexpr int STEP_BUTTON_EUT = 17005;
constexpr int STEP_BUTTON_WELCOME = 17006;
constexpr int STEP_BUTTON_WELCOME_ALIAS = 17007;  // no control; answered like 17006

// The Welcome page's controls and commands.
constexpr int WELCOME_TITLE = 17100;
constexpr int WELCOME_NEW_CONFIG = 17102;
constexpr int WELCOME_LOAD_CONFIG = 17103;
constexpr int WELCOME_LOAD_TEST = 17108;
constexpr int WELCOME_WEB_LINK = 17109;
constexpr int WELCOME_ABOUT_LINK = 17110;
constexpr int WELCOME_SUPPORT_LINK = 17111;
constexpr int WELCOME_LOG_SWITCH = 17112;
constexpr int WELCOME_OPEN_CONFIG_FILE = 17113;    // lParam: the path
constexpr int WELCOME_OPEN_TEST_FILE = 17114;      // lParam: the path
constexpr int WELCOME_OPEN_IMMUNITY_FILE = 17115;  // lParam: the path

// "Auto Detect" on the instrument page, ticked when the wizard is made.
constexpr int INSTRUMENT_AUTO_DETECT = 17202;

// The one place where the wizard's step changes: 0 to 4 pages, 5 to 13 test windows,
// 20 the Test Setup page after a file load, -1 redraw, -2 the stored step.
void wizard_set_step(int step);

// The frame's command handler: Tab and Shift+Tab move the focus on the current page.
LRESULT wizard_frame_on_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Turns the step buttons into animated picture buttons and gives the pages' buttons their
// icons; once, after the wizard's controls exist.
void wizard_init_step_buttons();
// Gives the buttons and pictures of one page (a step 0 to 4) their icons.
void wizard_set_page_icons(int page);
// What start-up gives a page made later: its icons, its first state, hidden.
void wizard_page_made(int page);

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

// The Welcome page's four link controls click like buttons: each posts its command to the page.
void ui_subclass_welcome_links();
LRESULT CALLBACK link_static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
