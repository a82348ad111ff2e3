// Layout engine: places controls from their records and keeps them attached to their
// parent's edges while sizable windows change size.
#include "app/layout.h"

#include <vector>

int g_screen_cx = 0;
int g_screen_cy = 0;

namespace {

// The system's frame is this thick at its thinnest; only what it adds beyond grows a window.
constexpr int kBaseFrameThickness = 4;

struct TableWithTop {
    WindowRecord* table;
    int count;
    WindowRecord* top;
};

// Parents before children: a pane's table comes before the tables inside the pane, so an
// anchored control reads its parent's client area after the parent has moved.
const TableWithTop kResizeOrder[] = {
    {g_wizard_frame_controls, WIZARD_FRAME_CONTROL_COUNT, &g_top_windows[TOP_WIZARD]},
    {g_step_bar_controls, STEP_BAR_CONTROL_COUNT, &g_top_windows[TOP_WIZARD]},
    {g_welcome_controls, WELCOME_CONTROL_COUNT, &g_top_windows[TOP_WIZARD]},
    {g_instrument_page_controls, INSTRUMENT_PAGE_CONTROL_COUNT, &g_top_windows[TOP_WIZARD]},
    {g_source_page_controls, SOURCE_PAGE_CONTROL_COUNT, &g_top_windows[TOP_WIZARD]},
    {g_test_setup_controls, TEST_SETUP_CONTROL_COUNT, &g_top_windows[TOP_WIZARD]},
    {g_eut_controls, EUT_CONTROL_COUNT, &g_top_windows[TOP_WIZARD]},
    {g_wizard_test_controls, WIZARD_TEST_CONTROL_COUNT, &g_top_windows[TOP_WIZARD_TEST]},
    {g_dips_controls, DIPS_CONTROL_COUNT, &g_top_windows[TOP_DIPS]},
    {g_dcdips_controls, DCDIPS_CONTROL_COUNT, &g_top_windows[TOP_DCDIPS]},
    {g_ih_controls, IH_CONTROL_COUNT, &g_top_windows[TOP_IH]},
    {g_flicker_sim_controls, FLICKER_SIM_CONTROL_COUNT, &g_top_windows[TOP_FLICKER_SIM]},
    {g_inrush_eval_controls, INRUSH_EVAL_CONTROL_COUNT, &g_top_windows[TOP_INRUSH_EVAL]},
    {g_imped_controls, IMPED_CONTROL_COUNT, &g_top_windows[TOP_IMPED]},
    {g_source_qualification_controls, SOURCE_QUALIFICATION_CONTROL_COUNT,
     &g_top_windows[TOP_SOURCE_QUALIFICATION]},
    {g_dcripple_controls, DCRIPPLE_CONTROL_COUNT, &g_top_windows[TOP_DCRIPPLE]},
    {g_vfluct_controls, VFLUCT_CONTROL_COUNT, &g_top_windows[TOP_VFLUCT]},
    {g_fvar_controls, FVAR_CONTROL_COUNT, &g_top_windows[TOP_FVAR]},
    {g_inrush_controls, INRUSH_CONTROL_COUNT, &g_top_windows[TOP_INRUSH]},
    {g_waveform_controls, WAVEFORM_CONTROL_COUNT, &g_top_windows[TOP_WAVEFORM]},
    {g_test_harm_group_controls, TEST_HARM_GROUP_CONTROL_COUNT, &g_top_windows[TOP_WIZARD_TEST]},
    {g_test_flicker_group_controls, TEST_FLICKER_GROUP_CONTROL_COUNT, &g_top_windows[TOP_WIZARD_TEST]},
    {g_main_controls, MAIN_CONTROL_COUNT, &g_top_windows[TOP_MAIN]},
    {g_config_pane_controls, CONFIG_PANE_CONTROL_COUNT, &g_top_windows[TOP_MAIN]},
    {g_flicker_view_controls, FLICKER_VIEW_CONTROL_COUNT, &g_top_windows[TOP_MAIN]},
    {g_pst_selector_controls, PST_SELECTOR_CONTROL_COUNT, &g_top_windows[TOP_MAIN]},
    {g_harm_view_controls, HARM_VIEW_CONTROL_COUNT, &g_top_windows[TOP_MAIN]},
    {g_harm_range_controls, HARM_RANGE_CONTROL_COUNT, &g_top_windows[TOP_MAIN]},
};

bool resizes_width(int resize) { return resize == 1 || (resize >= 3 && resize <= 5); }
bool resizes_height(int resize) { return resize >= 2 && resize <= 5; }

// How far the top-level window's outer size is from its design size; nothing when it has no
// window or its rectangle cannot be read.
void top_window_growth(const WindowRecord* top, int* dw, int* dh) {
    RECT outer{};
    if (!top->hwnd || !GetWindowRect(top->hwnd, &outer)) return;
    *dw = (outer.right - outer.left) - top->current.width;
    *dh = (outer.bottom - outer.top) - top->current.height;
}

// Places x and y by the anchor mode against the parent's client rectangle c.
void place_by_anchor(WindowRecord* record, const RECT& c) {
    RecordRect& cur = record->current;
    const RecordRect& base = record->base;
    const int centre_x = (c.right - c.left) / 2 - base.x - cur.width;
    const int right_x = c.right - base.x - cur.width;
    const int bottom_y = c.bottom - base.y - cur.height;
    switch (record->anchor) {
    case 1: cur.x = centre_x; cur.y = c.top + base.y; break;
    case 2: cur.x = right_x; break;
    case 3: cur.y = bottom_y; break;
    case 4: cur.x = right_x; cur.y = bottom_y; break;
    case 5: cur.x = centre_x; cur.y = bottom_y; break;
    default: break;
    }
}

} // namespace

void ui_read_screen_size() {
    g_screen_cx = GetSystemMetrics(SM_CXSCREEN);
    g_screen_cy = GetSystemMetrics(SM_CYSCREEN);
}

void ui_adjust_frame_size(WindowRecord* top) {
    int extra = GetSystemMetrics(SM_CXFRAME) - kBaseFrameThickness;
    if (extra > 0) top->design.width += 2 * extra;
    extra = GetSystemMetrics(SM_CYFRAME) - kBaseFrameThickness;
    if (extra > 0) top->design.height += 2 * extra;
}

void ui_init_record_rect(WindowRecord* table, int index, int source_index) {
    table[index].base = table[source_index].design;
    table[index].current = table[source_index].design;
}

void ui_init_table_rects(WindowRecord* table, int count) {
    for (int i = 0; i < count; ++i) ui_init_record_rect(table, i, i);
}

bool ui_apply_anchor(WindowRecord* record, const WindowRecord* top) {
    bool changed = false;
    int dw = 0;
    int dh = 0;
    if (record->resize != 0) {
        top_window_growth(top, &dw, &dh);
        changed = true;
    }
    if (resizes_width(record->resize)) record->current.width = record->base.width + dw;
    if (resizes_height(record->resize)) record->current.height = record->base.height + dh;
    if (record->anchor != 0) {
        changed = true;
        RECT client{};
        GetClientRect(record->parent, &client);
        place_by_anchor(record, client);
    }
    return changed;
}

void ui_layout_startup() {
    ui_read_screen_size();
    for (int i = 0; i < TOP_WINDOW_COUNT; ++i)
        if (i != TOP_SOURCE_QUALIFICATION) ui_init_record_rect(g_top_windows, i, i);
    // Every table of the resize pass except the source qualification table.
    for (const TableWithTop& entry : kResizeOrder)
        if (entry.table != g_source_qualification_controls) ui_init_table_rects(entry.table, entry.count);
}

namespace {

void layout_tables(HWND only_top, const WindowRecord* only_table = nullptr) {
    // Invalidation waits until everything has moved, so each control repaints once, in place.
    std::vector<HWND> moved;
    for (const TableWithTop& entry : kResizeOrder) {
        if (only_top && entry.top->hwnd != only_top) continue;
        if (only_table && entry.table != only_table) continue;
        for (int i = 0; i < entry.count; ++i) {
            WindowRecord& record = entry.table[i];
            if (!ui_apply_anchor(&record, entry.top) || !record.hwnd) continue;
            if (record.anchor != 0) moved.push_back(record.hwnd);
            const RecordRect& r = record.current;
            MoveWindow(record.hwnd, r.x, r.y, r.width, r.height, TRUE);
        }
    }
    for (HWND hwnd : moved) InvalidateRect(hwnd, nullptr, FALSE);
}

} // namespace

void ui_layout_all() { layout_tables(nullptr); }

void ui_layout_within(HWND top) {
    if (top) layout_tables(top);
}

void ui_layout_table(const WindowRecord* table) {
    if (table) layout_tables(nullptr, table);
}
