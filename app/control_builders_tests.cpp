// Builders of the test windows: their tables, subclassed frames and forwarders, and first states.
#include "app/control_builders.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "app/control_constants.h"
#include "app/neighbour_services.h"
#include "app/subclass_procs.h"
#include "app/window_records.h"
#include "comms/connection_record.h"
#include "graphs/harm_graph_window.h"
#include "panes/inrush_window.h"
#include "testrun/harm_run.h"
#include "wizard/test_kinds.h"

namespace {

// Fills the test windows with their controls and puts these into their first state. A builder
// creates and shows its tables first, because later steps find controls by id through the handles
// those tables hold. It then attaches subclass procedures to frames, hover targets and forwarders,
// and sets icons, checks and enabling. The inrush and waveform builders create once, yet show
// their table and set states again on each call, reading the test kind and the analyser link as
// they stand then.
void create_and_show(HWND parent, WindowRecord* table, int count) {
    ui_create_table(parent, table, count);
    ui_show_table(table, count);
}

// One control to subclass and the range handed to its procedure. The calls below give
// group_frame_id_proc and status_strip_proc control ids (17606 with 17607 to 17609), but give
// group_frame_proc and panel_frame_proc small numbers far below any id (17700 with 1 to 3), so a
// range must be written in the form its procedure takes.
struct FrameRegistration {
    int control_id;
    int first;
    int last;
};

// One procedure and one table serve all frames of a call, so frames that need another procedure go
// in a call of their own. The table must already be created, since each frame is looked up by id.
void register_frames(WNDPROC proc, WindowRecord* table, std::initializer_list<FrameRegistration> frames) {
    GroupFrame record{};
    for (const FrameRegistration& f : frames) {
        record = GroupFrame{f.first, f.last, table, nullptr};
        ui_subclass_register(ui_find_control(f.control_id), proc, record);
    }
}

void register_hover(int control_id) {
    ForwardRecord record{nullptr, nullptr, nullptr};
    ui_subclass_register(ui_find_control(control_id), hover_notify_proc, record);
}

void enable(int id, bool on) {
    EnableWindow(ui_find_control(id), on ? TRUE : FALSE);
}

void show(int id, bool on) {
    ShowWindow(ui_find_control(id), on ? SW_SHOW : SW_HIDE);
}

bool analyser_connected() {
    return g_analyser_link.connected != 0;
}

bool kind_in(int kind, std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Kinds whose inrush window has no phases to step through.
bool inrush_kind_without_phases(int kind) {
    return kind_in(kind, {1, 2, 3, 4, 5, 10, 30, 32, 33, 35, 36, 37, 80, 82, 84, 86, 88, 90, 95, 97});
}

bool three_phase_kind(int kind) {
    return kind_in(kind, {8, 9, 13, 14, 15, 16, 17, 18, 19, 20, 34, 38, 81, 83, 85, 87, 89, 91, 96, 99});
}

bool two_phase_kind(int kind) {
    return kind_in(kind, {6, 11, 92, 93, 94, 98});
}

// Phases count from 0 here. With three phases, phase 1 enables both arrows, while phase 2 disables
// the next arrow because 2 + 1 is not below 3.
void set_inrush_phase_arrows() {
    constexpr int PREVIOUS_PHASE = 17910;
    constexpr int NEXT_PHASE = 17911;
    if (inrush_kind_without_phases(g_test_kind)) {
        enable(PREVIOUS_PHASE, false);
        enable(NEXT_PHASE, false);
        return;
    }
    // A kind in none of the three lists, such as 7, counts as one phase; at phase 0 both arrows
    // then stay disabled.
    const int last_phase = three_phase_kind(g_test_kind) ? 3 : two_phase_kind(g_test_kind) ? 2 : 1;
    enable(PREVIOUS_PHASE, g_inrush_shown_phase != 0);
    enable(NEXT_PHASE, g_inrush_shown_phase + 1 < last_phase);
}

// Loads from the program's own resources, size pixels square. Without LR_SHARED each call yields a
// new icon, so callers load inside their create-once blocks. A missing resource gives null.
HICON load_icon(int id, int size) {
    return static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

void set_pst_combo(int id, int pst, COLORREF trace_colour) {
    HWND combo = ui_find_control(id);
    char text[16];
    std::snprintf(text, sizeof text, "PST%d", pst);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Selecting entry 0 works only after the string above has been added; an empty list has
    // nothing to select.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // The colour travels in the combo's user data slot, so storing anything else there would
    // overwrite it.
    SetWindowLongPtrA(combo, GWLP_USERDATA, static_cast<LONG_PTR>(trace_colour));
}

} // namespace

void ui_create_wizard_test_controls(HWND window) {
    create_and_show(window, g_wizard_test_controls, WIZARD_TEST_CONTROL_COUNT);
    // The two groups are children of records 0 and 1 of the first table, whose handles exist only
    // once that table has been created.
    create_and_show(g_wizard_test_controls[0].hwnd, g_test_harm_group_controls, TEST_HARM_GROUP_CONTROL_COUNT);
    create_and_show(g_wizard_test_controls[1].hwnd, g_test_flicker_group_controls, TEST_FLICKER_GROUP_CONTROL_COUNT);

    // Made when first used: the controls follow the view state as it stands and change none of it.
    ui_show_test_harmonics_controls(false);

    HWND view_combo = ui_find_control(17615);
    SendMessageA(view_combo, CB_SETCURSEL, 0, 0);
    SendMessageA(view_combo, CB_SETDROPPEDWIDTH, 80, 0);

    // Nothing to scroll until a graph has data.
    HWND scroll = ui_find_control(17713);
    int range_min = 0;
    int range_max = 0;
    SendMessageA(scroll, SBM_GETRANGE, reinterpret_cast<WPARAM>(&range_min), reinterpret_cast<LPARAM>(&range_max));
    // Keeps the minimum just read and sets the maximum to 0, so a range of 0 to 100 becomes 0 to
    // 0.
    SendMessageA(scroll, SBM_SETRANGEREDRAW, static_cast<WPARAM>(range_min), 0);
    EnableWindow(scroll, FALSE);

    harm_graph_reset_controls();

    register_frames(group_frame_proc, g_test_harm_group_controls, {{17700, 1, 3}, {17704, 5, 9}});
    register_frames(group_frame_id_proc, g_wizard_test_controls,
                    {{17606, 17607, 17609}, {17610, 17611, 17618}, {17619, 17620, 17630},
                     {17645, 17646, 17652}, {17633, 17634, 17635}, {17636, 17637, 17644}});
    register_frames(status_strip_proc, g_wizard_test_controls, {{17601, 17602, 17605}});
    for (const int id : {17703, 17707, 17709, 17713, 17714, 17722, 17716, 17717, 17615}) register_hover(id);

    set_pst_combo(17716, 1, RGB(250, 0, 0));
    set_pst_combo(17717, 1, RGB(0, 0, 200));
}

void ui_create_dips_controls(HWND window) {
    create_and_show(window, g_dips_controls, DIPS_CONTROL_COUNT);
    register_frames(panel_frame_proc, g_dips_controls,
                    {{18102, 3, 26}, {18127, 28, 52}, {18203, 104, 163},
                     {18267, 171, 173}, {18271, 175, 183}, {18281, 185, 199}});
    // Enter and Escape in the notes, and every typed character in the result list, reach the window.
    HWND notes = ui_find_control(18304);
    ForwardRecord record{nullptr, window, notes};
    ui_subclass_register(notes, key_forward_proc, record);
    record = ForwardRecord{nullptr, window, notes};
    ui_subclass_register(ui_find_control(18302), key_char_forward_proc, record);
}

void ui_create_dcdips_controls(HWND window) {
    create_and_show(window, g_dcdips_controls, DCDIPS_CONTROL_COUNT);
    register_frames(panel_frame_proc, g_dcdips_controls, {{18411, 12, 170}, {18570, 174, 187}, {18585, 189, 206}});
}

void ui_create_ih_controls(HWND window) {
    create_and_show(window, g_ih_controls, IH_CONTROL_COUNT);
    register_frames(panel_frame_proc, g_ih_controls, {{18927, 230, 247}, {18947, 250, 268}});
}

void ui_create_fsim_controls(HWND window) {
    create_and_show(window, g_flicker_sim_controls, FLICKER_SIM_CONTROL_COUNT);
}

void ui_create_inrush_eval_controls(HWND window) {
    create_and_show(window, g_inrush_eval_controls, INRUSH_EVAL_CONTROL_COUNT);
}

void ui_create_imped_controls(HWND window) {
    create_and_show(window, g_imped_controls, IMPED_CONTROL_COUNT);
}

void ui_create_dc_ripple_controls(HWND window) {
    create_and_show(window, g_dcripple_controls, DCRIPPLE_CONTROL_COUNT);
    register_frames(panel_frame_proc, g_dcripple_controls, {{19302, 2, 18}, {19319, 19, 35}});
}

void ui_create_vfluct_controls(HWND window) {
    create_and_show(window, g_vfluct_controls, VFLUCT_CONTROL_COUNT);
    register_frames(panel_frame_proc, g_vfluct_controls, {{19405, 5, 21}, {19423, 23, 47}, {19451, 53, 69}});
}

void ui_create_fvar_controls(HWND window) {
    create_and_show(window, g_fvar_controls, FVAR_CONTROL_COUNT);
    register_frames(panel_frame_proc, g_fvar_controls, {{19504, 5, 21}, {19522, 23, 47}, {19549, 52, 60}});
}

namespace {

// Creation happens on the first call only, and the flag is never reset. The controls stay with the
// window of that call, so the window has to be kept between showings rather than destroyed and
// made again.
void build_inrush_controls(HWND window) {
    static bool built = false;
    if (!built) {
        // Set before the controls are made, so a call that comes back here during creation cannot
        // make a second set.
        built = true;
        ui_create_table(window, g_inrush_controls, INRUSH_CONTROL_COUNT);
        SendMessageA(ui_find_control(17920), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(load_icon(208, 16)));
        register_frames(status_strip_proc, g_inrush_controls, {{17916, 17917, 17920}});
        register_hover(17913);
    }
    ui_show_table(g_inrush_controls, INRUSH_CONTROL_COUNT);
}

// Without a connection only 17905 of the four buttons is enabled. With one, all four are, except
// that a complete series keeps 17904 disabled.
void set_inrush_control_states(bool series_complete, bool as_connected) {
    if (as_connected) {
        enable(17904, !series_complete);
        enable(17905, true);
        enable(17906, true);
        enable(17902, true);
    } else {
        enable(17904, false);
        enable(17905, true);
        enable(17906, false);
        enable(17902, false);
    }
    set_inrush_phase_arrows();
    for (const int id : {17912, 17913, 17914}) {
        enable(id, true);
        show(id, true);
    }
    // Must follow build_inrush_controls, which shows the table; hiding 17915 earlier could be
    // undone by that showing.
    show(17915, false);
}

} // namespace

// The caller's flag can stand in for a real link, but cannot turn a connected analyser into a
// disconnected one. The filter flag is cleared only when the controls are enabled as connected.
void ui_create_inrush_controls(HWND window, bool series_complete, bool enable_as_connected) {
    build_inrush_controls(window);
    const bool as_connected = analyser_connected() || enable_as_connected;
    set_inrush_control_states(series_complete, as_connected);
    // The next Start waits for the filters again.
    if (as_connected) g_flicker_filter_done = false;
}

// Differs from ui_create_inrush_controls in taking the link as it is, treating the series as not
// complete, and leaving g_flicker_filter_done untouched.
void ui_make_inrush_controls(HWND window) {
    build_inrush_controls(window);
    set_inrush_control_states(false, analyser_connected());
}

void ui_create_waveform_controls(HWND window, bool enable_as_connected) {
    static bool built = false;
    if (!built) {
        built = true;
        ui_create_table(window, g_waveform_controls, WAVEFORM_CONTROL_COUNT);
        SendMessageA(ui_find_control(18011), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(load_icon(159, 32)));
        SendMessageA(ui_find_control(18016), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(load_icon(208, 16)));
        SendMessageA(ui_find_control(18005), STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(load_icon(165, 16)));
        ui_create_tooltip(ui_find_control(18005), window,
                          "Phase 2 and Phase 3 are not required to perform a waveform anaylsis test");
        // The checks are set only at creation, so what the user chooses later survives the next
        // showing.
        SendMessageA(ui_find_control(18009), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageA(ui_find_control(18007), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageA(ui_find_control(18010), BM_SETCHECK, BST_UNCHECKED, 0);
        register_frames(status_strip_proc, g_waveform_controls, {{18012, 18013, 18016}});
    }
    ui_show_table(g_waveform_controls, WAVEFORM_CONTROL_COUNT);
    // Comes after the table is shown, so the hint icon ends up visible only for three-phase kinds,
    // whatever the previous showing left.
    show(18005, three_phase_kind(g_test_kind));
    enable(18002, analyser_connected() || enable_as_connected);
}
