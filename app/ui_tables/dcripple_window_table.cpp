// Control table of the DC ripple window: one page, a settings panel over a testing panel, with
// the verdict, notes and buttons below. Row order is the Tab order; the last row is empty.
#include "app/ui_tables/immunity_control_styles.h"
#include "app/window_records.h"

using namespace immunity_styles;

namespace {
// Opens the Test Type radio group and is used by row 15 alone, 1 Phase, Full Wave. The group
// spreads over the following rows that have no WS_GROUP, which takes in rows 16 and 17. This style
// must stay on the first of the three: placed on row 16 instead, it would cut row 15 off, and a
// full-wave single-phase choice could stay checked beside a three-phase one. The word carries no
// WS_TABSTOP.
constexpr DWORD kGroupRadio = WS_CHILD | WS_GROUP | BS_AUTORADIOBUTTON;
// Rows 16 and 17 use this style to join the group begun by row 15, so Windows clears the other two
// choices whenever one of the three is clicked. A fourth test type would take this style too and
// should follow row 17 directly, before any row that carries WS_GROUP.
constexpr DWORD kRadio = WS_CHILD | BS_AUTORADIOBUTTON;
} // namespace

// The number after the rectangle tracks the row with one jump: rows 0 to 29 hold 19301 plus the
// row, and rows 30 to 40 hold 19305 plus the row, so End test is 19330 and the next row is 19335.
// Arithmetic that crosses row 30 must allow for this. The upper frame spans y 60 to 174 and
// encloses rows 2 to 17; the lower spans y 186 to 620 and encloses rows 19 to 37. The array size
// counts the empty row, so there are 41 usable records. A new control goes before that row, with
// the count raised to match.
WindowRecord g_dcripple_controls[DCRIPPLE_CONTROL_COUNT] = {
    design_record(0, "Static", "", kCentre, {10, 0, 730, 55}, 19301, 5, 0, 0),  // 0
    design_record(0, "Button", "", kGroup, {12, 60, 726, 114}, 19302, 2, 0, 0),  // 1
    design_record(0, "Static", "Test Settings", kCentre, {20, 70, 710, 25}, 19303, 5, 0, 1),  // 2
    design_record(0, "Static", "DC Voltage:", kRight, {20, 103, 100, 25}, 19304, 2, 0, 1),  // 3
    design_record(0, "Edit", "", kNumber, {125, 101, 50, 23}, 19305, 2, 0, 0),  // 4
    design_record(0, "Static", "V", kLabel, {177, 103, 20, 25}, 19306, 2, 0, 1),  // 5
    design_record(0, "Static", "Frequency:", kRight, {205, 103, 85, 25}, 19307, 2, 0, 1),  // 6
    design_record(0, "Edit", "", kNumber, {295, 101, 50, 23}, 19308, 2, 0, 0),  // 7
    design_record(0, "Static", "Hz", kLabel, {347, 103, 20, 25}, 19309, 2, 0, 1),  // 8
    design_record(0, "Static", "Test Level:", kLabel, {385, 103, 90, 25}, 19310, 2, 0, 1),  // 9
    design_record(0, "Combobox", "", kList, {475, 101, 110, 23}, 19311, 2, 0, 0),  // 10
    design_record(0, "Static", "Ripple:", kRight, {595, 103, 60, 25}, 19312, 2, 0, 1),  // 11
    design_record(0, "Edit", "", kNumber, {660, 101, 50, 23}, 19313, 2, 0, 0),  // 12
    design_record(0, "Static", "%", kLabel, {712, 103, 20, 25}, 19314, 2, 0, 1),  // 13
    design_record(0, "Static", "Test Type:", kRight, {20, 138, 100, 25}, 19315, 2, 0, 1),  // 14
    design_record(0, "Button", "1 Phase, Full Wave", kGroupRadio, {150, 138, 180, 25}, 19316, 2, 0, 1),  // 15
    design_record(0, "Button", "3 Phase, Half Wave", kRadio, {350, 138, 180, 25}, 19317, 2, 0, 1),  // 16
    design_record(0, "Button", "3 Phase, Full Wave", kRadio, {550, 138, 180, 25}, 19318, 2, 0, 1),  // 17
    design_record(0, "Button", "", kGroup, {12, 186, 726, 434}, 19319, 2, 0, 0),  // 18
    design_record(0, "Static", "Testing", kCentre, {48, 195, 650, 30}, 19320, 5, 0, 1),  // 19
    design_record(0, "Button", "Start Source", kPush, {75, 230, 120, 30}, 19321, 2, 0, 1),  // 20
    design_record(0, "Static", "Source Status:", kLabel, {305, 230, 120, 25}, 19322, 2, 0, 1),  // 21
    design_record(0, "Static", "ON", kIndicator, {425, 230, 40, 25}, 19323, 2, 0, 1),  // 22
    design_record(0, "Static", "Source turned on", kCentre, {205, 265, 350, 20}, 19324, 2, 0, 1),  // 23
    design_record(0, "Button", "Stop Source", kPush, {555, 230, 120, 30}, 19325, 2, 0, 1),  // 24
    design_record(0, "Button", "Begin test", kPush, {290, 300, 180, 30}, 19326, 2, 0, 1),  // 25
    design_record(0, "Static", "Ready", kCentre, {270, 340, 210, 25}, 19327, 2, 0, 1),  // 26
    design_record(0, "Static", "Triggered", kCentre, {270, 375, 210, 25}, 19328, 2, 0, 1),  // 27
    design_record(0, "Static", "Complete", kCentre, {270, 410, 210, 25}, 19329, 2, 0, 1),  // 28
    design_record(0, "Button", "End test", kPush, {526, 310, 180, 30}, 19330, 2, 0, 1),  // 29
    design_record(0, "Static", "Test Duration:", kCentre, {30, 340, 210, 25}, 19335, 2, 0, 1),  // 30
    design_record(0, "Static", "", kCentre, {30, 375, 210, 25}, 19336, 2, 0, 1),  // 31
    design_record(0, "Static", "Time until valid:", kCentre, {510, 340, 210, 25}, 19337, 2, 0, 1),  // 32
    design_record(0, "Static", "", kCentre, {510, 375, 210, 25}, 19338, 2, 0, 1),  // 33
    design_record(0, "Static", "Result:", kRight, {50, 479, 80, 25}, 19339, 2, 0, 1),  // 34
    design_record(0, "Combobox", "", kListDisabled, {136, 475, 200, 25}, 19340, 2, 0, 0),  // 35
    design_record(0, "Static", "Notes:", kRight, {50, 512, 80, 25}, 19341, 2, 0, 1),  // 36
    design_record(0, "Edit", "", kNotesDisabled, {136, 510, 500, 100}, 19342, 2, 0, 0),  // 37
    design_record(0, "Button", "Clear", kPush, {66, 634, 130, 30}, 19343, 2, 0, 0),  // 38
    design_record(0, "Button", "Export", kPush, {306, 634, 130, 30}, 19344, 2, 0, 0),  // 39
    design_record(0, "Button", "Close", kPush, {546, 634, 130, 30}, 19345, 2, 0, 0),  // 40
    WindowRecord{},  // 41: the end of the table, never created
};
