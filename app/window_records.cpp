// Creating and showing windows from their records, and the fixed getters of the main panes.
#include "app/window_records.h"

#include "app/startup.h"
#include "app/ui_fonts.h"

HWND ui_create_record(WindowRecord* record) {
    const RecordRect& r = record->current;
    // A control's id travels as its menu handle; top-level records carry 0 so the class menu applies.
    HMENU id_as_menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(record->id));
    record->hwnd = CreateWindowExA(record->ex_style, record->class_name, record->text, record->style,
                                   r.x, r.y, r.width, r.height, record->parent, id_as_menu,
                                   g_hinstance, nullptr);
    return record->hwnd;
}

void ui_create_table(HWND parent, WindowRecord* table, int count) {
    for (int i = 0; i < count; ++i) {
        if (!table[i].class_name) continue;
        table[i].parent = parent;
        ui_create_record(&table[i]);
        ui_hand_font_on_creation(table[i]);
    }
}

void ui_show_table(WindowRecord* table, int count) {
    for (int i = 0; i < count; ++i)
        if (table[i].hwnd) ShowWindow(table[i].hwnd, SW_SHOW);
}

namespace {

// The main window's panes make it on first use; while it is being made they are what exists.
HWND in_main_window(const WindowRecord& record) {
    ui_main_window();
    return record.hwnd;
}

} // namespace

HWND ui_config_pane() { return in_main_window(g_main_controls[0]); }
HWND ui_flicker_pane() { return in_main_window(g_main_controls[1]); }
HWND ui_flicker_results_window() { return in_main_window(g_flicker_view_controls[0]); }
HWND ui_harmonics_pane() { return in_main_window(g_main_controls[3]); }
HWND ui_harmonics_results_window() { return in_main_window(g_harm_view_controls[0]); }
HWND ui_main_tooltip() { return in_main_window(g_tooltip_record); }
HWND ui_wizard_status_pane() { return g_wizard_frame_controls[0].hwnd; }
HWND ui_wizard_child_pane() { return g_wizard_frame_controls[1].hwnd; }
HWND ui_test_harmonics_pane() {
    ui_wizard_test_window();
    return g_wizard_test_controls[0].hwnd;
}
HWND ui_test_flicker_pane() {
    ui_wizard_test_window();
    return g_wizard_test_controls[1].hwnd;
}
