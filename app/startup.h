// Process start-up, the message loop and the globals of the top-level windows.
#pragma once

#include "app/window_records.h"
#include "platform/winapi.h"

extern HINSTANCE g_hinstance;
extern HANDLE g_font_resource;

// The wizard is made at start-up. The others, the hidden main window too, are made when first
// asked for through their getters below; their globals stay null until then.
extern HWND g_wizard_window;
extern HWND g_wizard_test_window;
extern HWND g_dips_window;
extern HWND g_dcdips_window;
extern HWND g_ih_window;
extern HWND g_flicker_sim_window;
extern HWND g_inrush_eval_window;
extern HWND g_imped_window;
extern HWND g_dcripple_window;
extern HWND g_vfluct_window;
extern HWND g_fvar_window;
extern HWND g_inrush_window;
extern HWND g_waveform_window;
extern HWND g_main_window;

// Each gives its window, made on the first call once start-up has begun (null while it is being
// made).
HWND ui_main_window();
HWND ui_wizard_test_window();
HWND ui_dips_window();
HWND ui_dcdips_window();
HWND ui_ih_window();
HWND ui_flicker_sim_window();
HWND ui_inrush_eval_window();
HWND ui_imped_window();
HWND ui_dcripple_window();
HWND ui_vfluct_window();
HWND ui_fvar_window();
HWND ui_inrush_window();
HWND ui_waveform_window();

// The window if it has been made, without making it: enough to ask whether it shows.
HWND ui_window_if_made(TopWindow record);

// The file named on the command line, as given; the open command posted to the wizard's page
// area points at it, so it lives as long as the process.
extern char g_cmdline_path[MAX_PATH];

// Commands asking the wizard's page area to open a file whose path is in lParam.
constexpr int CMD_OPEN_CONFIG_FILE = 17113;
constexpr int CMD_OPEN_TEST_FILE = 17114;
constexpr int CMD_OPEN_IMMUNITY_FILE = 17115;

// Commands the Tab and Shift+Tab accelerators give.
constexpr int CMD_FOCUS_NEXT = 134;
constexpr int CMD_FOCUS_PREVIOUS = 135;

int win_main(HINSTANCE instance, HINSTANCE previous_instance, LPSTR command_line, int show_command);
void register_window_classes(HINSTANCE instance);
bool init_instance(HINSTANCE instance, int show_command);

// "Caldrix v2_7_1": the title of every top-level window. Ready before any static initialiser
// needs it.
const char* app_title();

// The open command for a file path by its extension, matched without regard to case; 0 when
// the path names none of the program's file kinds.
int command_for_file_path(const char* path);

// Hands a file named on the command line to the wizard (see startup.cpp).
void open_command_line_file(const char* command_line);

// The top-level window whose keyboard commands a message for hwnd belongs to.
HWND accelerator_target(HWND hwnd);

// Runs the message loop until WM_QUIT and returns its exit code.
int run_message_loop();
