// Builders of the main window (which also makes every window's fonts) and of the wizard.
#include "app/control_builders.h"

#include "app/control_constants.h"
#include "app/neighbour_services.h"
#include "panes/flicker_pane.h"
#include "panes/harm_pane.h"
#include "panes/harm_results.h"
#include "wizard/wizard.h"
#include "app/subclass_procs.h"
#include "app/ui_fonts.h"
#include "app/window_records.h"

namespace {

struct TableOnParent {
    WindowRecord* table;
    int count;
    HWND parent;
};

constexpr int HARMONICS_GROUP_BOX_ID = 15009;
constexpr int STEP_BUTTON_FIRST_ID = 17000;
constexpr int DISABLED_STEP_BUTTONS[] = {17003, 17004, 17006, 17005, 17007};
constexpr int REPORT_LISTS[] = {13000, 15000, 13001};

void set_flat_bordered(HWND button) {
    const LONG_PTR style = GetWindowLongPtrA(button, GWL_STYLE) | WS_BORDER | BS_FLAT;
    SetWindowLongPtrA(button, GWL_STYLE, style);
}

} // namespace

void ui_create_main_controls(HWND window) {
    // The panes are children of the main window's own records, so each table's parent is read
    // after the table before it exists.
    ui_create_table(window, g_main_controls, MAIN_CONTROL_COUNT);
    ui_create_table(g_main_controls[0].hwnd, g_config_pane_controls, CONFIG_PANE_CONTROL_COUNT);
    ui_create_table(g_main_controls[1].hwnd, g_flicker_view_controls, FLICKER_VIEW_CONTROL_COUNT);
    ui_create_table(g_main_controls[3].hwnd, g_harm_view_controls, HARM_VIEW_CONTROL_COUNT);
    ui_create_table(g_flicker_view_controls[0].hwnd, g_pst_selector_controls, PST_SELECTOR_CONTROL_COUNT);
    ui_create_table(g_harm_view_controls[0].hwnd, g_harm_range_controls, HARM_RANGE_CONTROL_COUNT);
    ui_create_table(window, &g_tooltip_record, 1);
    ui_create_fonts(window);

    ui_show_table(g_main_controls, MAIN_CONTROL_COUNT);
    ui_show_table(g_config_pane_controls, CONFIG_PANE_CONTROL_COUNT);
    ui_show_table(g_flicker_view_controls, FLICKER_VIEW_CONTROL_COUNT);
    ui_show_table(g_pst_selector_controls, PST_SELECTOR_CONTROL_COUNT);
    ui_show_table(g_harm_view_controls, HARM_VIEW_CONTROL_COUNT);
    ui_show_table(g_harm_range_controls, HARM_RANGE_CONTROL_COUNT);

    ui_subclass_groupbox_background(ui_find_control(HARMONICS_GROUP_BOX_ID));
    for (const int id : REPORT_LISTS)
        SendMessageA(ui_find_control(id), LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                     LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);

    flicker_pane_create_controls();
    flicker_results_create_controls();
    harm_pane_create_controls();
    harm_results_create_controls();
}

void ui_create_wizard_controls(HWND window) {
    ui_create_table(window, g_wizard_frame_controls, WIZARD_FRAME_CONTROL_COUNT);
    ui_show_table(g_wizard_frame_controls, WIZARD_FRAME_CONTROL_COUNT);
    HWND status_pane = g_wizard_frame_controls[0].hwnd;
    HWND page_area = g_wizard_frame_controls[1].hwnd;
    const TableOnParent tables[] = {
        {g_step_bar_controls, STEP_BAR_CONTROL_COUNT, status_pane},
        {g_welcome_controls, WELCOME_CONTROL_COUNT, page_area},
        {g_instrument_page_controls, INSTRUMENT_PAGE_CONTROL_COUNT, page_area},
        {g_source_page_controls, SOURCE_PAGE_CONTROL_COUNT, page_area},
        {g_test_setup_controls, TEST_SETUP_CONTROL_COUNT, page_area},
        {g_eut_controls, EUT_CONTROL_COUNT, page_area},
    };
    for (const TableOnParent& t : tables) {
        ui_create_table(t.parent, t.table, t.count);
        ui_show_table(t.table, t.count);
    }

    for (const int id : DISABLED_STEP_BUTTONS) EnableWindow(ui_find_control(id), FALSE);

    // The later step buttons share one base style: that of 17003 with the flat border added.
    set_flat_bordered(ui_find_control(STEP_BUTTON_FIRST_ID));
    const LONG_PTR shared_style = GetWindowLongPtrA(ui_find_control(17003), GWL_STYLE) | WS_BORDER | BS_FLAT;
    for (const int id : DISABLED_STEP_BUTTONS) SetWindowLongPtrA(ui_find_control(id), GWL_STYLE, shared_style);

    wizard_set_step(-1);
}
