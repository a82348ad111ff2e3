// Finding a control's window by its id: each id range belongs to one table.
#include "app/window_records.h"

#include "app/control_builders.h"
#include "app/startup.h"

namespace {

// Turns a control id into a window handle. The id selects the first range that holds it, and only
// that range's table is searched, row by row. When the row has no handle yet, the range's owner
// function is called to make the window or page, and the handle is then read from the same row.
// Callers can therefore create a window just by looking up one of its controls.
struct IdRange {
    int first;
    int last;
    WindowRecord* table;
    int count;
    HWND (*owner)() = nullptr;  // makes the window or wizard page of its table on first use
};

// Tested in this order; the first range holding the id names the only table searched.
constexpr IdRange kIdRanges[] = {
    {11000, 11003, g_main_controls, MAIN_CONTROL_COUNT, ui_main_window},
    {17600, 17654, g_wizard_test_controls, WIZARD_TEST_CONTROL_COUNT, ui_wizard_test_window},
    {17900, 17920, g_inrush_controls, INRUSH_CONTROL_COUNT, ui_inrush_window},
    {18000, 18016, g_waveform_controls, WAVEFORM_CONTROL_COUNT, ui_waveform_window},
    {17700, 17715, g_test_harm_group_controls, TEST_HARM_GROUP_CONTROL_COUNT, ui_wizard_test_window},
    {17716, 17722, g_test_flicker_group_controls, TEST_FLICKER_GROUP_CONTROL_COUNT, ui_wizard_test_window},
    {17000, 17007, g_step_bar_controls, STEP_BAR_CONTROL_COUNT},
    {17100, 17115, g_welcome_controls, WELCOME_CONTROL_COUNT},
    {17200, 17219, g_instrument_page_controls, INSTRUMENT_PAGE_CONTROL_COUNT, ui_wizard_instrument_page},
    {17300, 17323, g_source_page_controls, SOURCE_PAGE_CONTROL_COUNT, ui_wizard_source_page},
    {17400, 17548, g_test_setup_controls, TEST_SETUP_CONTROL_COUNT, ui_wizard_setup_page},
    {17800, 17829, g_eut_controls, EUT_CONTROL_COUNT, ui_wizard_eut_page},
    {12009, 12023, g_config_pane_controls, CONFIG_PANE_CONTROL_COUNT, ui_main_window},
    {13000, 13016, g_flicker_view_controls, FLICKER_VIEW_CONTROL_COUNT, ui_main_window},
    {14000, 14004, g_pst_selector_controls, PST_SELECTOR_CONTROL_COUNT, ui_main_window},
    {15000, 15013, g_harm_view_controls, HARM_VIEW_CONTROL_COUNT, ui_main_window},
    {16000, 16017, g_harm_range_controls, HARM_RANGE_CONTROL_COUNT, ui_main_window},
    {18100, 18304, g_dips_controls, DIPS_CONTROL_COUNT, ui_dips_window},
    {18400, 18608, g_dcdips_controls, DCDIPS_CONTROL_COUNT, ui_dcdips_window},
    {18700, 18970, g_ih_controls, IH_CONTROL_COUNT, ui_ih_window},
    {19000, 19018, g_flicker_sim_controls, FLICKER_SIM_CONTROL_COUNT, ui_flicker_sim_window},
    {19100, 19123, g_inrush_eval_controls, INRUSH_EVAL_CONTROL_COUNT, ui_inrush_eval_window},
    {19200, 19226, g_imped_controls, IMPED_CONTROL_COUNT, ui_imped_window},
    {19300, 19345, g_dcripple_controls, DCRIPPLE_CONTROL_COUNT, ui_dcripple_window},
    {19400, 19472, g_vfluct_controls, VFLUCT_CONTROL_COUNT, ui_vfluct_window},
    {19500, 19564, g_fvar_controls, FVAR_CONTROL_COUNT, ui_fvar_window},
};

// Both ends of a range belong to it. An id outside all ranges, such as 12000, gives null.
const IdRange* range_holding(int id) {
    for (const IdRange& range : kIdRanges)
        if (id >= range.first && id <= range.last) return &range;
    return nullptr;
}

} // namespace

HWND ui_find_control(int id) {
    const IdRange* range = range_holding(id);
    if (!range) return nullptr;
    for (int i = 0; i < range->count; ++i) {
        if (range->table[i].id != id) continue;
        // For 17205 before the instrument page exists, the owner makes the page and the next line
        // reads the handle it stored. Ranges without an owner, the step bar and the welcome page,
        // return null until their tables are created.
        if (!range->table[i].hwnd && range->owner) range->owner();
        return range->table[i].hwnd;
    }
    // Reached when the id lies in a range but no row carries it; no other table is tried.
    return nullptr;
}
