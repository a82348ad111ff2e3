// Control table of the frequency variation window: the Test Setup page and the test page in
// one window, all created at once. Row order is the Tab order; the group frames count rows.
#include "app/ui_tables/immunity_control_styles.h"
#include "app/window_records.h"

using namespace immunity_styles;

namespace {
// Used by the three headings over the level edits, "Transition duration", "Fluctuation lower
// limit" and "Fluctuation upper limit" (rows 35, 38 and 42). WS_TABSTOP marks them as Tab stops
// although they are statics. SS_LEFT is zero, so it only spells out the default alignment.
constexpr DWORD kTabLabel = WS_CHILD | WS_TABSTOP | SS_LEFT;
} // namespace

// The trailing number on each row is its index. The 63 rows take ids from 19500 to 19564, with
// 19529 and 19552 unused and several out of order, so an index cannot be computed from an id: row
// 24 is 19532. Inserting a row shifts every later index. Rows 46 to 62 occupy the same area as the
// setup rows, so the pages are told apart by which controls are shown, not by position. The signs
// of the fluctuation limits are separate statics: the lower limit's edit holds "8" and reads as -8
// % with its neighbours.
WindowRecord g_fvar_controls[FVAR_CONTROL_COUNT] = {
    design_record(0, "Static", "IEC61000-4-28:2000+A2:2009 Variation of Power Frequency Immunity Testing", kCentre, {6, 0, 738, 40}, 19500, 3, 0, 1),  // 0
    design_record(0, "Static", "Test Setup", kCentre, {6, 40, 738, 35}, 19501, 13, 0, 1),  // 1
    design_record(0, "Button", "Previous", kPush, {66, 635, 130, 30}, 19503, 2, 0, 0),  // 2
    design_record(0, "Button", "Next", kPush, {546, 635, 130, 30}, 19502, 2, 0, 0),  // 3
    design_record(0, "Button", "", kGroup, {12, 85, 726, 305}, 19504, 3, 0, 0),  // 4
    design_record(0, "Static", "EUT Details", kLabel, {18, 90, 120, 20}, 19505, 3, 0, 0),  // 5
    design_record(0, "Static", "EUT Type:", kLabel, {30, 120, 165, 25}, 19506, 2, 0, 0),  // 6
    design_record(0, "Edit", "", kText, {201, 120, 160, 25}, 19507, 2, 0, 0),  // 7
    design_record(0, "Static", "EUT input port tested:", kLabel, {385, 120, 165, 25}, 19508, 2, 0, 0),  // 8
    design_record(0, "Edit", "", kText, {556, 120, 160, 25}, 19509, 2, 0, 0),  // 9
    design_record(0, "Static", "EUT operation mode:", kLabel, {30, 160, 165, 25}, 19510, 2, 0, 0),  // 10
    design_record(0, "Edit", "", kText, {201, 160, 160, 25}, 19511, 2, 0, 0),  // 11
    design_record(0, "Static", "Connections:", kLabel, {385, 160, 165, 25}, 19512, 2, 0, 0),  // 12
    design_record(0, "Edit", "", kText, {556, 160, 160, 25}, 19513, 2, 0, 0),  // 13
    design_record(0, "Static", "Cables:", kLabel, {30, 200, 165, 25}, 19514, 2, 0, 0),  // 14
    design_record(0, "Edit", "", kText, {201, 200, 160, 25}, 19515, 2, 0, 0),  // 15
    design_record(0, "Static", "Peripherals:", kLabel, {385, 200, 165, 25}, 19516, 2, 0, 0),  // 16
    design_record(0, "Edit", "", kText, {556, 200, 160, 25}, 19517, 2, 0, 0),  // 17
    design_record(0, "Static", "Test Setup Notes:", kLabel, {30, 235, 165, 25}, 19518, 2, 0, 0),  // 18
    design_record(0, "Static", "General Notes:", kLabel, {385, 235, 165, 25}, 19520, 2, 0, 0),  // 19
    design_record(0, "Edit", "", kNotes, {30, 270, 331, 100}, 19519, 2, 0, 0),  // 20
    design_record(0, "Edit", "", kNotes, {385, 270, 331, 100}, 19521, 2, 0, 0),  // 21
    design_record(0, "Button", "", kGroup, {12, 405, 726, 220}, 19522, 3, 0, 0),  // 22
    design_record(0, "Static", "Test Settings", kLabel, {18, 410, 120, 20}, 19523, 3, 0, 0),  // 23
    design_record(0, "Static", "Nominal Voltage:", kLabel, {30, 440, 160, 25}, 19532, 2, 0, 0),  // 24
    design_record(0, "Edit", "", kNumber, {201, 440, 150, 25}, 19533, 2, 0, 0),  // 25
    design_record(0, "Static", "V", kLabel, {357, 441, 25, 25}, 19534, 2, 0, 0),  // 26
    design_record(0, "Static", "Frequency:", kLabel, {385, 440, 160, 25}, 19530, 2, 0, 0),  // 27
    design_record(0, "Combobox", "", kList, {556, 440, 150, 25}, 19531, 2, 0, 0),  // 28
    design_record(0, "Static", "Test Class:", kLabel, {30, 480, 160, 25}, 19524, 2, 0, 0),  // 29
    design_record(0, "Combobox", "", kList, {201, 480, 150, 25}, 19525, 2, 0, 0),  // 30
    design_record(0, "Static", "Custom Template:", kLabel, {385, 480, 160, 25}, 19526, 2, 0, 0),  // 31
    design_record(0, "Combobox", "", kList, {385, 480, 150, 25}, 19527, 2, 0, 0),  // 32
    design_record(0, "Button", "Delete", kPush, {556, 480, 80, 25}, 19528, 2, 0, 0),  // 33
    design_record(0, "Static", "Test Levels", kLabel, {18, 520, 120, 20}, 19535, 3, 0, 0),  // 34
    design_record(0, "Static", "Transition duration", kTabLabel, {36, 548, 170, 25}, 19536, 3, 0, 0),  // 35
    design_record(0, "Edit", "3", kNumber, {95, 575, 30, 25}, 19537, 2, 0, 0),  // 36
    design_record(0, "Static", "s", kLabel, {127, 576, 50, 25}, 19538, 2, 0, 0),  // 37
    design_record(0, "Static", "Fluctuation lower limit", kTabLabel, {518, 548, 200, 25}, 19539, 3, 0, 0),  // 38
    design_record(0, "Static", "-", kRight, {573, 576, 20, 25}, 19540, 2, 0, 0),  // 39
    design_record(0, "Edit", "8", kNumber, {595, 575, 30, 25}, 19541, 2, 0, 0),  // 40
    design_record(0, "Static", "%", kLabel, {627, 576, 50, 25}, 19542, 2, 0, 0),  // 41
    design_record(0, "Static", "Fluctuation upper limit", kTabLabel, {268, 548, 200, 25}, 19543, 3, 0, 0),  // 42
    design_record(0, "Static", "+", kRight, {323, 576, 20, 25}, 19544, 2, 0, 0),  // 43
    design_record(0, "Edit", "3", kNumber, {345, 575, 30, 25}, 19545, 2, 0, 0),  // 44
    design_record(0, "Static", "%", kLabel, {377, 576, 50, 25}, 19546, 2, 0, 0),  // 45
    design_record(0, "Static", "Nominal Voltage (Un): 230.0V", kLabel, {46, 100, 350, 30}, 19547, 2, 0, 1),  // 46
    design_record(0, "Static", "Frequency: 50.0Hz", kRight, {356, 100, 350, 30}, 19548, 2, 0, 1),  // 47
    design_record(0, "Button", "Start Source", kPush, {236, 140, 120, 30}, 19551, 2, 0, 1),  // 48
    design_record(0, "Static", "ON", kIndicator, {361, 140, 40, 30}, 19553, 2, 0, 1),  // 49
    design_record(0, "Button", "Stop Source", kPush, {406, 140, 120, 30}, 19555, 2, 0, 1),  // 50
    design_record(0, "Button", "", kGroup, {12, 180, 726, 440}, 19549, 2, 0, 0),  // 51
    design_record(0, "Static", "Testing", kCentre, {155, 195, 450, 30}, 19550, 5, 0, 1),  // 52
    design_record(0, "Static", "Source turned on", kCentre, {205, 230, 350, 20}, 19554, 2, 0, 1),  // 53
    design_record(0, "Button", "Begin Test Sequences", kPush, {220, 310, 310, 30}, 19556, 2, 0, 1),  // 54
    design_record(0, "Static", "Ready", kCentre, {220, 350, 310, 25}, 19557, 2, 0, 1),  // 55
    design_record(0, "Static", "Triggered", kCentre, {220, 385, 310, 25}, 19558, 2, 0, 1),  // 56
    design_record(0, "Static", "Complete", kCentre, {220, 420, 310, 25}, 19559, 2, 0, 1),  // 57
    design_record(0, "Static", "Title", kCentre, {186, 260, 378, 30}, 19560, 3, 0, 1),  // 58
    design_record(0, "Static", "Result:", kRight, {50, 479, 80, 25}, 19561, 2, 0, 1),  // 59
    design_record(0, "Combobox", "", kListDisabled, {136, 475, 200, 25}, 19562, 2, 0, 0),  // 60
    design_record(0, "Static", "Notes:", kRight, {50, 512, 80, 25}, 19563, 2, 0, 1),  // 61
    design_record(0, "Edit", "", kNotesDisabled, {136, 510, 500, 100}, 19564, 2, 0, 0),  // 62
};
