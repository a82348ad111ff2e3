// Process start-up: window classes, the private font, the top-level windows, and the entry.
#include "app/startup.h"

#include "app/layout.h"
#include "app/main_window.h"
#include "app/ui_fonts.h"
#include "app/window_procs.h"
#include "app/window_records.h"

HINSTANCE g_hinstance = nullptr;
HANDLE g_font_resource = nullptr;

HWND g_wizard_window = nullptr;
HWND g_wizard_test_window = nullptr;
HWND g_dips_window = nullptr;
HWND g_dcdips_window = nullptr;
HWND g_ih_window = nullptr;
HWND g_flicker_sim_window = nullptr;
HWND g_inrush_eval_window = nullptr;
HWND g_imped_window = nullptr;
HWND g_dcripple_window = nullptr;
HWND g_vfluct_window = nullptr;
HWND g_fvar_window = nullptr;
HWND g_inrush_window = nullptr;
HWND g_waveform_window = nullptr;
HWND g_main_window = nullptr;

namespace {

// Resource ids.
constexpr int kUiFontResource = 203;
constexpr const char* kUiFontResourceType = "BINARY";
constexpr int kLargeIcon = 99;
constexpr int kSmallIcon = 98;
constexpr int kMainMenu = 101;

struct ClassEntry {
    const char* name;
    WNDPROC proc;
};

// Registration order. The first 16 classes carry the program's icons; only the main class has a menu.
constexpr ClassEntry kWindowClasses[] = {
    {"OVIECWClass", main_wndproc},
    {"REDIZWizardWClass", wizard_frame_wndproc},
    {"REDIZInrushWClass", inrush_wndproc},
    {"REDIZWaveformWClass", waveform_wndproc},
    {"REDIZWizardTestWClass", wizard_test_wndproc},
    {"REDIZWizardDipsWClass", dips_wndproc},
    {"REDIZWizardDCDipsWClass", dcdips_wndproc},
    {"REDIZWizardInterharmonicsWClass", ih_wndproc},
    {"REDIZWizardFlickerSimulationWClass", flicker_sim_wndproc},
    {"REDIZWizardInrushEvaluationWClass", inrush_eval_wndproc},
    {"REDIZWizardMeasureImWClass", im_meas_wndproc},
    {"REDIZWizardDCRippleClass", dcripple_wndproc},
    {"REDIZWizardVoltFluctClass", vfluct_wndproc},
    {"REDIZWizardFreqFluctClass", fvar_wndproc},
    {"REDIZWizardHarmonicsWClass", harm_graph_wndproc},
    {"REDIZWizardFlickerWClass", flicker_graph_wndproc},
    {"REDIZConfigWClass", config_wndproc},
    {"REDIZWizardStatusWClass", wizard_status_wndproc},
    {"REDIZWizardChildWClass", wizard_child_wndproc},
    {"REDIZFlickerWClass", flicker_pane_wndproc},
    {"REDIZFlickerResultsWClass", flicker_results_wndproc},
    {"REDIZHarmonicsWClass", harm_pane_wndproc},
    {"REDIZHarmonicsResultsWClass", harm_results_wndproc},
};
constexpr int kClassesWithIcons = 16;

// Frame adjustment order; the source qualification record is never adjusted.
constexpr TopWindow kFrameAdjustOrder[] = {
    TOP_MAIN, TOP_WIZARD, TOP_WIZARD_TEST, TOP_DIPS, TOP_DCDIPS, TOP_IH, TOP_FLICKER_SIM,
    TOP_INRUSH_EVAL, TOP_IMPED, TOP_DCRIPPLE, TOP_VFLUCT, TOP_FVAR, TOP_INRUSH, TOP_WAVEFORM,
};

// Made at start-up: the wizard, whose first page shows.
struct TopWindowSlot {
    TopWindow record;
    HWND* handle;
};
const TopWindowSlot kCreationOrder[] = {
    {TOP_WIZARD, &g_wizard_window},
};

// Made when first asked for: the hidden main window when its panes are first needed, the test
// window and its companions when a test begins, each immunity window when its test is first
// opened.
const TopWindowSlot kMadeOnDemand[] = {
    {TOP_MAIN, &g_main_window},
    {TOP_WIZARD_TEST, &g_wizard_test_window}, {TOP_INRUSH_EVAL, &g_inrush_eval_window},
    {TOP_INRUSH, &g_inrush_window},           {TOP_WAVEFORM, &g_waveform_window},
    {TOP_DIPS, &g_dips_window},               {TOP_DCDIPS, &g_dcdips_window},
    {TOP_IH, &g_ih_window},                   {TOP_FLICKER_SIM, &g_flicker_sim_window},
    {TOP_IMPED, &g_imped_window},             {TOP_DCRIPPLE, &g_dcripple_window},
    {TOP_VFLUCT, &g_vfluct_window},           {TOP_FVAR, &g_fvar_window},
};
bool g_made_on_demand = false;
bool g_asked[TOP_WINDOW_COUNT] = {};

HWND made_on_demand(TopWindow record, HWND* handle) {
    // Asked once: a window whose creation failed stays null, and one being made is null to its
    // own creation, as every window was to those made before it.
    if (*handle || !g_made_on_demand || g_asked[record]) return *handle;
    g_asked[record] = true;
    const HWND made = ui_create_record(&g_top_windows[record]);
    if (!made) return nullptr;
    *handle = made;
    ui_hand_fonts_within(made);
    ui_layout_within(made);
    return made;
}

// Without the resource the fonts fall back to whatever face the system substitutes.
void add_embedded_ui_font() {
    HRSRC found = FindResourceA(g_hinstance, MAKEINTRESOURCEA(kUiFontResource), kUiFontResourceType);
    if (!found) return;
    HGLOBAL loaded = LoadResource(g_hinstance, found);
    void* data = LockResource(loaded);
    const DWORD size = SizeofResource(g_hinstance, found);
    if (!data || size == 0) return;
    DWORD installed = 0;
    g_font_resource = AddFontMemResourceEx(data, size, nullptr, &installed);
}

void create_top_windows() {
    for (const TopWindowSlot& slot : kMadeOnDemand) {
        *slot.handle = nullptr;
        g_asked[slot.record] = false;
    }
    // A window made at start-up that asks for one of these has it made there and then.
    g_made_on_demand = true;
    for (const TopWindowSlot& slot : kCreationOrder)
        *slot.handle = ui_create_record(&g_top_windows[slot.record]);
    // The fonts go to every control made so far, as the main window's creation used to send them.
    ui_create_fonts(nullptr);
    main_window_state_at_start();
}

} // namespace

HWND ui_main_window() { return made_on_demand(TOP_MAIN, &g_main_window); }
HWND ui_wizard_test_window() { return made_on_demand(TOP_WIZARD_TEST, &g_wizard_test_window); }
HWND ui_dips_window() { return made_on_demand(TOP_DIPS, &g_dips_window); }
HWND ui_dcdips_window() { return made_on_demand(TOP_DCDIPS, &g_dcdips_window); }
HWND ui_ih_window() { return made_on_demand(TOP_IH, &g_ih_window); }
HWND ui_flicker_sim_window() { return made_on_demand(TOP_FLICKER_SIM, &g_flicker_sim_window); }
HWND ui_inrush_eval_window() { return made_on_demand(TOP_INRUSH_EVAL, &g_inrush_eval_window); }
HWND ui_imped_window() { return made_on_demand(TOP_IMPED, &g_imped_window); }
HWND ui_dcripple_window() { return made_on_demand(TOP_DCRIPPLE, &g_dcripple_window); }
HWND ui_vfluct_window() { return made_on_demand(TOP_VFLUCT, &g_vfluct_window); }
HWND ui_fvar_window() { return made_on_demand(TOP_FVAR, &g_fvar_window); }
HWND ui_inrush_window() { return made_on_demand(TOP_INRUSH, &g_inrush_window); }
HWND ui_waveform_window() { return made_on_demand(TOP_WAVEFORM, &g_waveform_window); }

HWND ui_window_if_made(TopWindow record) {
    for (const TopWindowSlot& slot : kMadeOnDemand)
        if (slot.record == record) return *slot.handle;
    for (const TopWindowSlot& slot : kCreationOrder)
        if (slot.record == record) return *slot.handle;
    return nullptr;
}

void register_window_classes(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = 0;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    HICON large_icon = LoadIconA(instance, MAKEINTRESOURCEA(kLargeIcon));
    HICON small_icon = LoadIconA(instance, MAKEINTRESOURCEA(kSmallIcon));
    int index = 0;
    for (const ClassEntry& entry : kWindowClasses) {
        const bool with_icons = index < kClassesWithIcons;
        wc.lpszClassName = entry.name;
        wc.lpfnWndProc = entry.proc;
        wc.hIcon = with_icons ? large_icon : nullptr;
        wc.hIconSm = with_icons ? small_icon : nullptr;
        wc.lpszMenuName = index == 0 ? MAKEINTRESOURCEA(kMainMenu) : nullptr;
        RegisterClassExA(&wc);  // a class that fails to register makes its windows fail, no more
        ++index;
    }
}

bool init_instance(HINSTANCE instance, int show_command) {
    g_hinstance = instance;
    add_embedded_ui_font();
    for (TopWindow top : kFrameAdjustOrder) ui_adjust_frame_size(&g_top_windows[top]);
    ui_layout_startup();
    create_top_windows();
    if (!g_wizard_window) return false;
    ShowWindow(g_wizard_window, show_command);
    UpdateWindow(g_wizard_window);
    return true;
}

int win_main(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_command) {
    register_window_classes(instance);
    if (!init_instance(instance, show_command)) return 0;
    if (show_command != SW_HIDE && command_line && command_line[0] != '\0')
        open_command_line_file(command_line);
    return run_message_loop();
}
