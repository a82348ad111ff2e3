// Builders of the main window (which also makes every window's fonts) and of the wizard.
#include "app/control_builders.h"

#include "app/control_constants.h"
#include "app/layout.h"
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

// The wizard's pages after the Welcome page: each is made when first shown or when a control of
// it is first looked up, as start-up used to make it.
struct LaterPage {
    WindowRecord* table;
    int count;
    int step;
    bool made;
};
LaterPage g_later_pages[] = {
    {g_instrument_page_controls, INSTRUMENT_PAGE_CONTROL_COUNT, WIZARD_STEP_INSTRUMENT, false},
    {g_source_page_controls, SOURCE_PAGE_CONTROL_COUNT, WIZARD_STEP_SOURCE, false},
    {g_test_setup_controls, TEST_SETUP_CONTROL_COUNT, WIZARD_STEP_TEST_SETUP, false},
    {g_eut_controls, EUT_CONTROL_COUNT, WIZARD_STEP_EUT, false},
};
HWND g_page_area = nullptr;
bool g_pages_on_demand = true;

// Null before the wizard's page area exists; the page is made only once.
HWND make_page(LaterPage& page) {
    if (page.made || !g_page_area) return g_page_area;
    page.made = true;
    ui_create_table(g_page_area, page.table, page.count);
    ui_show_table(page.table, page.count);
    ui_layout_table(page.table);
    wizard_page_made(page.step);
    ui_hand_fonts_to_table(page.table, page.count);
    return g_page_area;
}

LaterPage* later_page(int step) {
    for (LaterPage& page : g_later_pages)
        if (page.step == step) return &page;
    return nullptr;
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
    };
    for (const TableOnParent& t : tables) {
        ui_create_table(t.parent, t.table, t.count);
        ui_show_table(t.table, t.count);
    }
    // The later pages' records know their parent now, so layout passes before they are made
    // place them as they would place the made controls.
    for (LaterPage& page : g_later_pages) {
        page.made = !g_pages_on_demand;
        for (int i = 0; i < page.count; ++i) page.table[i].parent = page_area;
        if (page.made) {
            ui_create_table(page_area, page.table, page.count);
            ui_show_table(page.table, page.count);
        }
    }
    g_page_area = page_area;

    for (const int id : DISABLED_STEP_BUTTONS) EnableWindow(ui_find_control(id), FALSE);

    // The later step buttons share one base style: that of 17003 with the flat border added.
    set_flat_bordered(ui_find_control(STEP_BUTTON_FIRST_ID));
    const LONG_PTR shared_style = GetWindowLongPtrA(ui_find_control(17003), GWL_STYLE) | WS_BORDER | BS_FLAT;
    for (const int id : DISABLED_STEP_BUTTONS) SetWindowLongPtrA(ui_find_control(id), GWL_STYLE, shared_style);

    wizard_set_step(-1);
}

void ui_wizard_pages_on_demand(bool on) {
    g_pages_on_demand = on;
}

bool ui_wizard_page_made(int step) {
    const LaterPage* page = later_page(step);
    return !page || page->made;
}

void ui_make_wizard_page(int step) {
    if (LaterPage* page = later_page(step)) make_page(*page);
}

HWND ui_wizard_instrument_page() { return make_page(g_later_pages[0]); }
HWND ui_wizard_source_page() { return make_page(g_later_pages[1]); }
HWND ui_wizard_setup_page() { return make_page(g_later_pages[2]); }
HWND ui_wizard_eut_page() { return make_page(g_later_pages[3]); }
