// Control tables of the wizard frame, its step bar and its Welcome page.
#include "app/window_records.h"

namespace {
// Lays out the wizard's two panes, its step buttons and its first page as design records in the
// form ui_create_table takes. The getters ui_wizard_status_pane and ui_wizard_child_pane read
// frame rows 0 and 1 by index, so those rows must keep their order, and their two window classes
// must be registered before creation. Step buttons are 99 wide and sit edge to edge from x 2; the
// three at x 200 cover each other, so one at a time should be visible. The empty last step record
// has a null class name, which ui_create_table skips.
constexpr DWORD kStepButton = WS_CHILD | BS_BITMAP;
constexpr DWORD kCentredText = WS_CHILD | SS_CENTER;
// Unlike the step buttons, these icons carry WS_TABSTOP, so keyboard navigation can stop on them.
constexpr DWORD kLinkIcon = WS_CHILD | WS_TABSTOP | SS_ICON;
} // namespace

// The step bar across the top, the page area below; both follow the frame's width.
WindowRecord g_wizard_frame_controls[WIZARD_FRAME_CONTROL_COUNT] = {
    design_record(0, "REDIZWizardStatusWClass", "", WS_CHILD | WS_CLIPCHILDREN | WS_BORDER, {6, 6, 500, 100}, 0,
                  0, 0, 1),
    design_record(0, "REDIZWizardChildWClass", "", WS_CHILD | WS_BORDER, {6, 112, 500, 300}, 0, 0, 0, 1),
};

// One picture button per page, in the wizard's order; the three Test Setup buttons share a place.
WindowRecord g_step_bar_controls[STEP_BAR_CONTROL_COUNT] = {
    design_record(0, "Button", "", kStepButton, {2, 0, 99, 99}, 17006),
    design_record(0, "Button", "", kStepButton, {101, 0, 99, 99}, 17005),
    design_record(0, "Button", "", kStepButton, {200, 0, 99, 99}, 17000),
    design_record(0, "Button", "", kStepButton, {200, 0, 99, 99}, 17001),
    design_record(0, "Button", "", kStepButton, {200, 0, 99, 99}, 17002),
    design_record(0, "Button", "", kStepButton, {299, 0, 99, 99}, 17004),
    design_record(0, "Button", "", kStepButton, {398, 0, 99, 99}, 17003),
    {},
};

// Tab visits New Configuration, Load Configuration, Load Test Data, the three icons and then the
// checkbox, because creation follows row order. Only the heading names a font, 4; the other rows
// take index 0.
WindowRecord g_welcome_controls[WELCOME_CONTROL_COUNT] = {
    design_record(0, "Static", "Welcome to Orvanta Caldrix", kCentredText, {26, 6, 488, 30}, 17100, 4),
    design_record(0, "Static", "What would you like to do...", kCentredText, {6, 50, 488, 30}, 17101),
    design_record(0, "Button", "New Configuration", WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, {41, 140, 200, 50},
                  17102),
    design_record(0, "Button", "Load Configuration", WS_CHILD | WS_TABSTOP, {251, 140, 200, 50}, 17103),
    design_record(0, "Static", "Would you like to create a NEW test?", kCentredText, {6, 80, 488, 30}, 17104),
    design_record(0, "Static", "By using a new configuration?", kCentredText, {41, 110, 200, 30}, 17105),
    design_record(0, "Static", "By loading a saved configuration?", kCentredText, {251, 110, 200, 30}, 17106),
    design_record(0, "Static", "Or, would you like to LOAD a previous test?", kCentredText, {6, 210, 488, 30}, 17107),
    design_record(0, "Button", "Load Test Data", WS_CHILD | WS_TABSTOP, {151, 240, 200, 50}, 17108),
    design_record(0, "Static", "", kLinkIcon, {459, 6, 35, 35}, 17109),
    design_record(0, "Static", "", kLinkIcon, {6, 12, 18, 35}, 17110),
    design_record(0, "Static", "", kLinkIcon, {30, 12, 18, 35}, 17111),
    design_record(0, "Button", "", WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX | BS_ICON, {54, 12, 40, 18}, 17112),
};
