// The step bar: one animated picture button per wizard page, and the icons of the pages' buttons.
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/animated_button.h"
#include "app/startup.h"
#include "app/window_procs.h"
#include "app/window_records.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

namespace {

// One step button's pictures: bitmap resource ids, 0 for none.
struct StepButtonDesign {
    int id;
    int normal;
    int hover;  // still hover picture
    std::vector<int> hover_frames;  // an animation while hovered, in showing order
    float frames_per_second;
};

// Set up in this order.
const StepButtonDesign kStepButtons[] = {
    {STEP_BUTTON_SETUP, 119, 0, {}, 0.0f},
    {STEP_BUTTON_SETUP_FLICKER, 140, 0, {146, 144, 145, 144}, 12.0f},
    {STEP_BUTTON_SETUP_HARMONICS, 139, 0, {141, 142, 143, 142}, 8.0f},
    {STEP_BUTTON_INSTRUMENT, 120, 0, {125, 124, 124, 125}, 4.0f},
    {STEP_BUTTON_SOURCE, 121, 0, {147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158}, 16.0f},
    {STEP_BUTTON_WELCOME, 122, 163, {}, 0.0f},
    {STEP_BUTTON_EUT, 133, 162, {}, 0.0f},
};

struct ControlIcon {
    int page;
    int control;
    int icon;
    int size;
    UINT set_message;  // BM_SETIMAGE for buttons, STM_SETIMAGE for static controls
};

constexpr ControlIcon kControlIcons[] = {
    {WIZARD_STEP_INSTRUMENT, 17219, 128, 16, BM_SETIMAGE},  // Refresh
    {WIZARD_STEP_WELCOME, WELCOME_LOAD_CONFIG, 161, 32, BM_SETIMAGE},
    {WIZARD_STEP_WELCOME, WELCOME_LOAD_TEST, 173, 32, BM_SETIMAGE},
    {WIZARD_STEP_WELCOME, WELCOME_NEW_CONFIG, 160, 32, BM_SETIMAGE},
    {WIZARD_STEP_TEST_SETUP, 17404, 164, 16, BM_SETIMAGE},  // Save Configuration
    {WIZARD_STEP_WELCOME, WELCOME_SUPPORT_LINK, 118, 16, STM_SETIMAGE},
    {WIZARD_STEP_WELCOME, WELCOME_ABOUT_LINK, 165, 16, STM_SETIMAGE},
    {WIZARD_STEP_WELCOME, WELCOME_WEB_LINK, 166, 32, STM_SETIMAGE},
    {WIZARD_STEP_WELCOME, WELCOME_LOG_SWITCH, 174, 16, BM_SETIMAGE},
};

HBITMAP load_bitmap(int id) {
    return LoadBitmapA(g_hinstance, MAKEINTRESOURCEA(id));
}

// Each button gets a description of its own: the animation's timer entry and frames must not
// carry over from the button set up before it.
void make_animated(const StepButtonDesign& design) {
    HWND button = ui_find_control(design.id);
    if (!button) return;
    AnimatedButton description;
    description.still[AnimatedButton::NORMAL] = load_bitmap(design.normal);
    description.shows_picture[AnimatedButton::NORMAL] = true;
    description.shows_picture[AnimatedButton::HOVER] = design.id != STEP_BUTTON_SETUP;
    if (design.hover) description.still[AnimatedButton::HOVER] = load_bitmap(design.hover);
    SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(description.still[AnimatedButton::NORMAL]));
    description.previous_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(animated_button_proc)));
    if (!design.hover_frames.empty()) {
        AnimatedBitmap& hover = description.animation[AnimatedButton::HOVER];
        for (const int frame : design.hover_frames) hover.add_frame_resource(g_hinstance, frame);
        hover.set_loop(true);
        hover.start(design.frames_per_second, button, MSG_ANIMATED_BUTTON_SHOW);
        description.animated[AnimatedButton::HOVER] = true;
    }
    SendMessageA(button, MSG_ANIMATED_BUTTON_REGISTER, 0, reinterpret_cast<LPARAM>(&description));
}

void set_control_icon(const ControlIcon& icon) {
    HANDLE image = LoadImageA(g_hinstance, MAKEINTRESOURCEA(icon.icon), IMAGE_ICON, icon.size, icon.size, 0);
    SendMessageA(ui_find_control(icon.control), icon.set_message, IMAGE_ICON, reinterpret_cast<LPARAM>(image));
}

// Clears the JIS and IEC bits and sets the one of the current standard set.
int with_standard_set_bits(int flags) {
    flags &= ~(STEP_STANDARD_JIS | STEP_STANDARD_IEC);
    if (g_standard_set == STANDARD_JIS) flags |= STEP_STANDARD_JIS;
    else if (g_standard_set == STANDARD_IEC) flags |= STEP_STANDARD_IEC;
    return flags;
}

// Rebuilds StepFlags from the current test kind so the Test Setup page opens on the right view.
void open_test_setup() {
    g_step_flags = 0;
    if (g_wizard_step > WIZARD_STEP_TEST_SETUP && !kind_is_immunity(g_test_kind)) {
        int flags = STEP_SETTINGS_PAGE2;
        if (kind_is_harmonics(g_test_kind)) flags |= STEP_HARMONICS;
        if (kind_is_flicker(g_test_kind)) flags |= STEP_FLICKER;
        if (kind_is_three_phase(g_test_kind)) flags |= STEP_THREE_PHASE;
        if (kind_is_above_16a(g_test_kind)) flags |= STEP_ABOVE_16A;
        g_step_flags = with_standard_set_bits(flags);
        wizard_set_step(WIZARD_STEP_TEST_SETUP);
    } else if (g_wizard_step == WIZARD_STEP_TEST_SETUP) {
        // Pressed on the page itself: back to the kind selection, the chosen kind forgotten.
        g_step_flags = with_standard_set_bits(g_step_flags);
        g_test_kind = KIND_NONE;
        wizard_set_step(WIZARD_STEP_REDRAW);
    } else if (g_wizard_step > WIZARD_STEP_TEST_SETUP) {
        g_step_flags = with_standard_set_bits(g_step_flags);
        wizard_set_step(WIZARD_STEP_TEST_SETUP);
    } else {
        wizard_set_step(WIZARD_STEP_TEST_SETUP);
    }
}

// The buttons that simply go to their page's step.
constexpr std::pair<int, int> kButtonSteps[] = {
    {STEP_BUTTON_INSTRUMENT, WIZARD_STEP_INSTRUMENT}, {STEP_BUTTON_SOURCE, WIZARD_STEP_SOURCE},
    {STEP_BUTTON_EUT, WIZARD_STEP_EUT},               {STEP_BUTTON_WELCOME, WIZARD_STEP_WELCOME},
    {STEP_BUTTON_WELCOME_ALIAS, WIZARD_STEP_WELCOME},
};

LRESULT on_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    if (id == STEP_BUTTON_SETUP || id == STEP_BUTTON_SETUP_FLICKER || id == STEP_BUTTON_SETUP_HARMONICS) {
        open_test_setup();
        return 0;
    }
    for (const auto& [button, step] : kButtonSteps)
        if (id == button) {
            wizard_set_step(step);
            return 0;
        }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

} // namespace

LRESULT CALLBACK wizard_status_wndproc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_COMMAND:
        return on_command(hwnd, message, wparam, lparam);
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

void wizard_set_page_icons(int page) {
    for (const ControlIcon& icon : kControlIcons)
        if (icon.page == page) set_control_icon(icon);
}

void wizard_init_step_buttons() {
    for (const StepButtonDesign& design : kStepButtons) make_animated(design);
    wizard_set_page_icons(WIZARD_STEP_WELCOME);
    ShowWindow(ui_find_control(STEP_BUTTON_SETUP), SW_SHOW);
    ShowWindow(ui_find_control(STEP_BUTTON_SETUP_FLICKER), SW_HIDE);
    ShowWindow(ui_find_control(STEP_BUTTON_SETUP_HARMONICS), SW_HIDE);
    ui_subclass_welcome_links();
}
