// Control table of the voltage fluctuation window: the Test Setup page and the test page in
// one window, all created at once. Row order is the Tab order; the group frames count rows.
#include "app/ui_tables/immunity_control_styles.h"
#include "app/window_records.h"

using namespace immunity_styles;

namespace {
// Describes 70 child controls of one window as design records, in the form that ui_create_table
// walks from first row to last. Rows 4 to 46 are the setup page and rows 47 to 69 the test page,
// while the two title rows and the Previous and Next buttons come before both. The pages use the
// same area: the frame of row 4 covers y 85 to 390, and row 47 of the test page starts at y 100.
// They must therefore be shown one at a time, which works because ui_show_table accepts a pointer
// to any row and a count.
constexpr DWORD kCheck = WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX | BS_CENTER;
} // namespace

// Code that addresses rows by index, as a GroupFrame does with its first and last, depends on
// these positions, so an inserted row shifts every later one and also needs a larger
// VFLUCT_CONTROL_COUNT. Too many rows do not compile; too few leave zeroed records at the end,
// whose null class name makes ui_create_table skip them. Ids do not follow row order: row 2 is
// 19404 and row 3 is 19403. Each frame comes before the rows it surrounds, such as row 22 before
// rows 23 to 46. Rows 31 and 32 both start at x 385, y 480, so they cover each other when both are
// visible.
WindowRecord g_vfluct_controls[VFLUCT_CONTROL_COUNT] = {
    design_record(0, "Static", "IEC61000-4-14:1999+A2:2009 Voltage Fluctuation Immunity testing", kCentre, {6, 0, 738, 40}, 19401, 3, 0, 1),  // 0
    design_record(0, "Static", "Test Setup", kCentre, {6, 40, 738, 35}, 19402, 13, 0, 1),  // 1
    design_record(0, "Button", "Previous", kPush, {66, 635, 130, 30}, 19404, 2, 0, 0),  // 2
    design_record(0, "Button", "Next", kPush, {546, 635, 130, 30}, 19403, 2, 0, 0),  // 3
    design_record(0, "Button", "EUT Details", kGroup, {12, 85, 726, 305}, 19405, 3, 0, 0),  // 4
    design_record(0, "Static", "EUT Details", kLabel, {18, 90, 120, 25}, 19406, 3, 0, 0),  // 5
    design_record(0, "Static", "EUT Type:", kLabel, {30, 120, 165, 25}, 19407, 2, 0, 0),  // 6
    design_record(0, "Edit", "", kText, {201, 120, 160, 25}, 19408, 2, 0, 0),  // 7
    design_record(0, "Static", "EUT input port tested:", kLabel, {385, 120, 165, 25}, 19409, 2, 0, 0),  // 8
    design_record(0, "Edit", "", kText, {556, 120, 160, 25}, 19410, 2, 0, 0),  // 9
    design_record(0, "Static", "EUT operation mode:", kLabel, {30, 160, 165, 25}, 19411, 2, 0, 0),  // 10
    design_record(0, "Edit", "", kText, {201, 160, 160, 25}, 19412, 2, 0, 0),  // 11
    design_record(0, "Static", "Connections:", kLabel, {385, 160, 165, 25}, 19413, 2, 0, 0),  // 12
    design_record(0, "Edit", "", kText, {556, 160, 160, 25}, 19414, 2, 0, 0),  // 13
    design_record(0, "Static", "Cables:", kLabel, {30, 200, 165, 25}, 19415, 2, 0, 0),  // 14
    design_record(0, "Edit", "", kText, {201, 200, 160, 25}, 19416, 2, 0, 0),  // 15
    design_record(0, "Static", "Peripherals:", kLabel, {385, 200, 165, 25}, 19417, 2, 0, 0),  // 16
    design_record(0, "Edit", "", kText, {556, 200, 160, 25}, 19418, 2, 0, 0),  // 17
    design_record(0, "Static", "Test Setup Notes:", kLabel, {30, 235, 165, 25}, 19419, 2, 0, 0),  // 18
    design_record(0, "Static", "General Notes:", kLabel, {385, 235, 165, 25}, 19421, 2, 0, 0),  // 19
    design_record(0, "Edit", "", kNotes, {30, 270, 331, 100}, 19420, 2, 0, 0),  // 20
    design_record(0, "Edit", "", kNotes, {385, 270, 331, 100}, 19422, 2, 0, 0),  // 21
    design_record(0, "Button", "", kGroup, {12, 405, 726, 220}, 19423, 3, 0, 0),  // 22
    design_record(0, "Static", "Test Settings", kLabel, {18, 410, 120, 25}, 19424, 3, 0, 0),  // 23
    design_record(0, "Static", "Nominal Voltage:", kLabel, {30, 440, 160, 25}, 19433, 2, 0, 0),  // 24
    design_record(0, "Edit", "", kNumber, {201, 440, 150, 25}, 19434, 2, 0, 0),  // 25
    design_record(0, "Static", "", kLabel, {357, 441, 25, 25}, 19435, 2, 0, 0),  // 26
    design_record(0, "Static", "Frequency:", kLabel, {385, 440, 160, 25}, 19431, 2, 0, 0),  // 27
    design_record(0, "Combobox", "", kList, {556, 440, 150, 25}, 19432, 2, 0, 0),  // 28
    design_record(0, "Static", "Test Class:", kLabel, {30, 480, 160, 25}, 19425, 2, 0, 0),  // 29
    design_record(0, "Combobox", "", kList, {201, 480, 150, 25}, 19426, 2, 0, 0),  // 30
    design_record(0, "Static", "Custom Template:", kLabel, {385, 480, 160, 25}, 19427, 2, 0, 0),  // 31
    design_record(0, "Combobox", "", kList, {385, 480, 150, 25}, 19428, 2, 0, 0),  // 32
    design_record(0, "Button", "Delete", kPush, {556, 480, 80, 25}, 19429, 2, 0, 0),  // 33
    design_record(0, "Static", "Test Levels", kLabel, {18, 525, 120, 20}, 19436, 3, 0, 0),  // 34
    design_record(0, "Button", "Un", kCheck, {66, 548, 110, 25}, 19437, 3, 0, 0),  // 35
    design_record(0, "Static", "+/-", kRight, {68, 576, 25, 25}, 19438, 2, 0, 0),  // 36
    design_record(0, "Edit", "", kNumber, {95, 575, 30, 25}, 19439, 2, 0, 0),  // 37
    design_record(0, "Static", "% Un", kLabel, {127, 576, 50, 25}, 19440, 2, 0, 0),  // 38
    design_record(0, "Button", "Un - 10% Un", kCheck, {318, 548, 120, 25}, 19441, 3, 0, 0),  // 39
    design_record(0, "Static", "", kRight, {323, 576, 20, 25}, 19442, 2, 0, 0),  // 40
    design_record(0, "Edit", "", kNumber, {345, 575, 30, 25}, 19443, 2, 0, 0),  // 41
    design_record(0, "Static", "% Un", kLabel, {377, 576, 50, 25}, 19444, 2, 0, 0),  // 42
    design_record(0, "Button", "Un + 10% Un", kCheck, {568, 548, 120, 25}, 19445, 3, 0, 0),  // 43
    design_record(0, "Static", "", kRight, {573, 576, 20, 25}, 19446, 2, 0, 0),  // 44
    design_record(0, "Edit", "", kNumber, {595, 575, 30, 25}, 19447, 2, 0, 0),  // 45
    design_record(0, "Static", "% Un", kLabel, {627, 576, 50, 25}, 19448, 2, 0, 0),  // 46
    design_record(0, "Static", "Nominal Voltage (Un): 230.0V", kLabel, {46, 100, 350, 30}, 19449, 2, 0, 1),  // 47
    design_record(0, "Static", "Frequency: 50.0Hz", kRight, {356, 100, 350, 30}, 19450, 2, 0, 1),  // 48
    design_record(0, "Button", "Start Source", kPush, {236, 140, 120, 30}, 19453, 2, 0, 1),  // 49
    design_record(0, "Static", "ON", kIndicator, {361, 140, 40, 30}, 19455, 2, 0, 1),  // 50
    design_record(0, "Button", "Stop Source", kPush, {406, 140, 120, 30}, 19457, 2, 0, 1),  // 51
    design_record(0, "Button", "", kGroup, {12, 180, 726, 440}, 19451, 2, 0, 0),  // 52
    design_record(0, "Static", "Testing", kCentre, {155, 195, 450, 30}, 19452, 5, 0, 1),  // 53
    design_record(0, "Static", "Source turned on", kCentre, {205, 230, 350, 20}, 19456, 2, 0, 1),  // 54
    design_record(0, "Static", "Title", kCentre, {186, 260, 388, 30}, 19468, 3, 0, 1),  // 55
    design_record(0, "Button", "Begin Test Sequences", kPush, {270, 310, 210, 30}, 19458, 2, 0, 1),  // 56
    design_record(0, "Static", "Ready", kCentre, {30, 350, 210, 25}, 19459, 2, 0, 1),  // 57
    design_record(0, "Static", "Triggered", kCentre, {30, 385, 210, 25}, 19460, 2, 0, 1),  // 58
    design_record(0, "Static", "Complete", kCentre, {30, 420, 210, 25}, 19461, 2, 0, 1),  // 59
    design_record(0, "Static", "Waiting", kCentre, {270, 350, 210, 25}, 19462, 2, 0, 1),  // 60
    design_record(0, "Static", "Triggered", kCentre, {270, 385, 210, 25}, 19463, 2, 0, 1),  // 61
    design_record(0, "Static", "Complete", kCentre, {270, 420, 210, 25}, 19464, 2, 0, 1),  // 62
    design_record(0, "Static", "Waiting", kCentre, {511, 350, 210, 25}, 19465, 2, 0, 1),  // 63
    design_record(0, "Static", "Triggered", kCentre, {511, 385, 210, 25}, 19466, 2, 0, 1),  // 64
    design_record(0, "Static", "Complete", kCentre, {511, 420, 210, 25}, 19467, 2, 0, 1),  // 65
    design_record(0, "Static", "Result:", kRight, {50, 479, 80, 25}, 19469, 2, 0, 1),  // 66
    design_record(0, "Combobox", "", kListDisabled, {136, 475, 200, 25}, 19470, 2, 0, 0),  // 67
    design_record(0, "Static", "Notes:", kRight, {50, 512, 80, 25}, 19471, 2, 0, 1),  // 68
    design_record(0, "Edit", "", kNotesDisabled, {136, 510, 500, 100}, 19472, 2, 0, 0),  // 69
};
