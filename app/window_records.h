// Descriptor records of every window and control, their tables, and the primitives built on them.
#pragma once

#include "platform/winapi.h"

// A rectangle as the layout engine keeps it: origin and size, not edges.
struct RecordRect {
    int x;
    int y;
    int width;
    int height;
};

// One window or control as designed; the layout engine fills base and current, creation
// fills parent and hwnd. Not stored in files, so pointers and handles keep their native size.
struct WindowRecord {
    DWORD ex_style;
    const char* class_name;  // null: never created; "": a placeholder whose creation yields nothing
    const char* text;
    DWORD style;
    RecordRect design;  // for anchored controls x and y are margins; top-level x and y are CW_USEDEFAULT
    RecordRect base;
    RecordRect current;
    HWND parent;
    HWND hwnd;
    int id;
    int font;    // index into g_fonts
    int anchor;  // 0 to 5, see layout.h
    int resize;  // 0 to 5, see layout.h
};

// A design record: base, current, parent and handle start at zero.
constexpr WindowRecord design_record(DWORD ex_style, const char* class_name, const char* text,
                                     DWORD style, RecordRect design, int id, int font = 0,
                                     int anchor = 0, int resize = 0) {
    return WindowRecord{ex_style, class_name, text, style, design, {}, {}, nullptr, nullptr,
                        id, font, anchor, resize};
}

// A table of records, as the passes that walk every table see it.
struct ControlTable {
    WindowRecord* records;
    int count;
};

// Records of g_top_windows, by window.
enum TopWindow {
    TOP_MAIN = 0,
    TOP_WIZARD = 1,
    TOP_WIZARD_TEST = 2,
    TOP_INRUSH = 3,
    TOP_WAVEFORM = 4,
    TOP_DIPS = 5,
    TOP_DCDIPS = 6,
    TOP_IH = 7,
    TOP_FLICKER_SIM = 8,
    TOP_INRUSH_EVAL = 9,
    TOP_IMPED = 10,
    TOP_SOURCE_QUALIFICATION = 11,  // its class is never registered and the window never created
    TOP_DCRIPPLE = 12,
    TOP_VFLUCT = 13,
    TOP_FVAR = 14,
    TOP_WINDOW_COUNT = 15
};

// Record counts of the control tables.
constexpr int MAIN_CONTROL_COUNT = 9;
constexpr int CONFIG_PANE_CONTROL_COUNT = 14;
constexpr int FLICKER_VIEW_CONTROL_COUNT = 18;
constexpr int PST_SELECTOR_CONTROL_COUNT = 5;
constexpr int HARM_VIEW_CONTROL_COUNT = 15;
constexpr int HARM_RANGE_CONTROL_COUNT = 16;
constexpr int WIZARD_FRAME_CONTROL_COUNT = 2;
constexpr int STEP_BAR_CONTROL_COUNT = 8;
constexpr int WELCOME_CONTROL_COUNT = 13;
constexpr int INSTRUMENT_PAGE_CONTROL_COUNT = 20;
constexpr int SOURCE_PAGE_CONTROL_COUNT = 23;
constexpr int TEST_SETUP_CONTROL_COUNT = 147;
constexpr int EUT_CONTROL_COUNT = 30;
constexpr int WIZARD_TEST_CONTROL_COUNT = 56;
constexpr int TEST_HARM_GROUP_CONTROL_COUNT = 16;
constexpr int TEST_FLICKER_GROUP_CONTROL_COUNT = 7;
constexpr int INRUSH_CONTROL_COUNT = 21;
constexpr int WAVEFORM_CONTROL_COUNT = 17;
constexpr int DIPS_CONTROL_COUNT = 204;
constexpr int DCDIPS_CONTROL_COUNT = 207;
constexpr int IH_CONTROL_COUNT = 269;
constexpr int FLICKER_SIM_CONTROL_COUNT = 18;
constexpr int INRUSH_EVAL_CONTROL_COUNT = 23;
constexpr int IMPED_CONTROL_COUNT = 26;
constexpr int DCRIPPLE_CONTROL_COUNT = 42;
constexpr int VFLUCT_CONTROL_COUNT = 70;
constexpr int FVAR_CONTROL_COUNT = 63;
constexpr int SOURCE_QUALIFICATION_CONTROL_COUNT = 26;

extern WindowRecord g_top_windows[TOP_WINDOW_COUNT];

// Main window and its panes.
extern WindowRecord g_main_controls[MAIN_CONTROL_COUNT];
extern WindowRecord g_tooltip_record;
extern WindowRecord g_config_pane_controls[CONFIG_PANE_CONTROL_COUNT];
extern WindowRecord g_flicker_view_controls[FLICKER_VIEW_CONTROL_COUNT];
extern WindowRecord g_pst_selector_controls[PST_SELECTOR_CONTROL_COUNT];
extern WindowRecord g_harm_view_controls[HARM_VIEW_CONTROL_COUNT];
extern WindowRecord g_harm_range_controls[HARM_RANGE_CONTROL_COUNT];

// The wizard, its step bar and its pages.
extern WindowRecord g_wizard_frame_controls[WIZARD_FRAME_CONTROL_COUNT];
extern WindowRecord g_step_bar_controls[STEP_BAR_CONTROL_COUNT];
extern WindowRecord g_welcome_controls[WELCOME_CONTROL_COUNT];
extern WindowRecord g_instrument_page_controls[INSTRUMENT_PAGE_CONTROL_COUNT];
extern WindowRecord g_source_page_controls[SOURCE_PAGE_CONTROL_COUNT];
extern WindowRecord g_test_setup_controls[TEST_SETUP_CONTROL_COUNT];
extern WindowRecord g_eut_controls[EUT_CONTROL_COUNT];

// The wizard test window and the groups inside its graph panes.
extern WindowRecord g_wizard_test_controls[WIZARD_TEST_CONTROL_COUNT];
extern WindowRecord g_test_harm_group_controls[TEST_HARM_GROUP_CONTROL_COUNT];
extern WindowRecord g_test_flicker_group_controls[TEST_FLICKER_GROUP_CONTROL_COUNT];

// Measurement windows.
extern WindowRecord g_inrush_controls[INRUSH_CONTROL_COUNT];
extern WindowRecord g_waveform_controls[WAVEFORM_CONTROL_COUNT];

// Immunity and other test windows.
extern WindowRecord g_dips_controls[DIPS_CONTROL_COUNT];
extern WindowRecord g_dcdips_controls[DCDIPS_CONTROL_COUNT];
extern WindowRecord g_ih_controls[IH_CONTROL_COUNT];
extern WindowRecord g_flicker_sim_controls[FLICKER_SIM_CONTROL_COUNT];
extern WindowRecord g_inrush_eval_controls[INRUSH_EVAL_CONTROL_COUNT];
extern WindowRecord g_imped_controls[IMPED_CONTROL_COUNT];
extern WindowRecord g_dcripple_controls[DCRIPPLE_CONTROL_COUNT];
extern WindowRecord g_vfluct_controls[VFLUCT_CONTROL_COUNT];
extern WindowRecord g_fvar_controls[FVAR_CONTROL_COUNT];
extern WindowRecord g_source_qualification_controls[SOURCE_QUALIFICATION_CONTROL_COUNT];

// Registration record sent with message 40032 to a control subclassed for a group frame.
struct GroupFrame {
    int first;
    int last;
    WindowRecord* table;
    WNDPROC previous_proc;
};

// Registration record sent with message 40032 to a control subclassed for forwarding.
struct ForwardRecord {
    WNDPROC previous_proc;
    HWND owner;
    HWND partner;
};

// Creation and showing.
HWND ui_create_record(WindowRecord* record);
void ui_create_table(HWND parent, WindowRecord* table, int count);
void ui_show_table(WindowRecord* table, int count);

// The control with this id, found through the table its id range names; null when there is none.
HWND ui_find_control(int id);

// Fixed panes and windows inside the main window, the wizard and the wizard test window.
HWND ui_config_pane();
HWND ui_flicker_pane();
HWND ui_flicker_results_window();
HWND ui_harmonics_pane();
HWND ui_harmonics_results_window();
HWND ui_main_tooltip();
HWND ui_wizard_status_pane();
HWND ui_wizard_child_pane();
HWND ui_test_harmonics_pane();
HWND ui_test_flicker_pane();

// A balloon tooltip showing text over control; text must outlive the tooltip.
HWND ui_create_tooltip(HWND control, HWND owner, const char* text);

// Paints the parts of outer that drawn (and second) leave uncovered, in the class background colour.
void ui_fill_background(HWND window, HDC dc, const RECT* outer, const RECT* drawn,
                        const RECT* second);

// Folder-browser callback selecting the folder whose path is data once the browser is ready.
int CALLBACK browse_folder_callback(HWND window, UINT message, LPARAM lparam, LPARAM data);
