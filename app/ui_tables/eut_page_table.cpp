// Control table of the wizard's Equipment Under Test page.
#include "app/window_records.h"

namespace {
// No SS_ style is given, and SS_LEFT is zero, so these statics are left-aligned and wrap at the
// width of their rectangle. A caption wider than its rectangle would break onto a second line,
// which a 20-pixel row has no room for. WS_VISIBLE is absent here and from the other styles below,
// so these constants do not by themselves put a control on view.
constexpr DWORD kLabel = WS_CHILD;
// Serves both the single-line edits and the "<< Back" button: BS_PUSHBUTTON is zero, so a Button
// with no BS_ type is an ordinary push button. The edits get no ES_AUTOHSCROLL, so typing stops
// once the text fills the width of the box. Changing an edit's width therefore also changes how
// much can be typed into it.
constexpr DWORD kTabStop = WS_CHILD | WS_TABSTOP;
// BS_GROUPBOX is a button type, not a flag to pile onto another one: the BS_ types share the low
// bits of the style, so a control may carry just one of them. The frame has no WS_TABSTOP because
// it only draws a border and caption and takes no input.
constexpr DWORD kGroup = WS_CHILD | BS_GROUPBOX;
// ES_MULTILINE with neither ES_AUTOHSCROLL nor WS_HSCROLL makes the text wrap at the right edge,
// so the vertical bar is the only one needed. ES_WANTRETURN is not set, so under dialog key
// handling Enter goes to the default button, here "Next >>", and Ctrl+Enter starts a new line.
constexpr DWORD kNotes = WS_CHILD | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE;
// An extended style, so it goes in the first argument of design_record and must not be mixed into
// the ordinary style argument, where the same bit would mean something else. The sunken edge is
// drawn inside the control's rectangle, which leaves the text slightly less room than the stated
// width and height.
constexpr DWORD kEdge = WS_EX_CLIENTEDGE;
// Passed after the control id, and by the title row alone; the other rows of this table leave that
// argument to its default.
constexpr int kTitleFont = 4;
// The equipment column's edits give up five pixels so its longest labels ("Rated Voltage (V):")
// fit on one line in the program's face.
constexpr int kLeftLabelWidth = 110;
// The labels start at x = 10 and are kLeftLabelWidth wide, so they end at 10 + 110 = 120, exactly
// where the edits begin. Widening the labels without moving this value would make the two columns
// overlap.
constexpr int kLeftEditX = 120;
// The edits end at 120 + 120 = 240, which leaves 6 pixels before the right side of the "Equipment
// Details" frame at 6 + 240 = 246. The edits of the right-hand column are 125 wide and end at 361
// + 125 = 486, inside a frame that ends at 492.
constexpr int kLeftEditWidth = 120;
} // namespace

// Rectangles are x, y, width, height. The 30 rows use ids 17800 to 17829 once each, but not in id
// order: the two buttons follow the title with the highest ids, and the character counter 17827
// comes before the notes edit 17826. An id therefore cannot be turned into a row index by
// subtraction. More rows than EUT_CONTROL_COUNT will not compile, while fewer leave
// value-initialised records at the end. Field rows are 28 pixels apart, with each edit 2 pixels
// above its label: "Brand:" is at 43 with its edit at 41, "Model:" at 71 and 69.
WindowRecord g_eut_controls[EUT_CONTROL_COUNT] = {
    design_record(0, "Static", "Equipment Under Test", WS_CHILD | SS_CENTER, {0, 0, 488, 30}, 17800, kTitleFont),
    design_record(0, "Button", "Next >>", kTabStop | BS_DEFPUSHBUTTON, {394, 266, 100, 30}, 17828),
    design_record(0, "Button", "<< Back", kTabStop, {6, 266, 100, 30}, 17829),

    design_record(0, "Button", "Equipment Details", kGroup, {6, 25, 240, 238}, 17801),
    design_record(0, "Static", "Brand:", kLabel, {10, 43, kLeftLabelWidth, 20}, 17802),
    design_record(kEdge, "Edit", "", kTabStop, {kLeftEditX, 41, kLeftEditWidth, 20}, 17803),
    design_record(0, "Static", "Model:", kLabel, {10, 71, kLeftLabelWidth, 20}, 17804),
    design_record(kEdge, "Edit", "", kTabStop, {kLeftEditX, 69, kLeftEditWidth, 20}, 17805),
    design_record(0, "Static", "Serial:", kLabel, {10, 99, kLeftLabelWidth, 20}, 17806),
    design_record(kEdge, "Edit", "", kTabStop, {kLeftEditX, 97, kLeftEditWidth, 20}, 17807),
    design_record(0, "Static", "Rated Voltage (V):", kLabel, {10, 127, kLeftLabelWidth, 20}, 17808),
    design_record(kEdge, "Edit", "", kTabStop, {kLeftEditX, 125, kLeftEditWidth, 20}, 17809),
    design_record(0, "Static", "Rated Current (A):", kLabel, {10, 155, kLeftLabelWidth, 20}, 17810),
    design_record(kEdge, "Edit", "", kTabStop, {kLeftEditX, 153, kLeftEditWidth, 20}, 17811),
    design_record(0, "Static", "Rated Freq. (Hz):", kLabel, {10, 183, kLeftLabelWidth, 20}, 17812),
    design_record(kEdge, "Edit", "", kTabStop, {kLeftEditX, 181, kLeftEditWidth, 20}, 17813),
    design_record(0, "Static", "Rated Power (W):", kLabel, {10, 211, kLeftLabelWidth, 20}, 17814),
    design_record(kEdge, "Edit", "", kTabStop, {kLeftEditX, 209, kLeftEditWidth, 20}, 17815),
    design_record(0, "Static", "Impedance ID:", kLabel, {10, 239, kLeftLabelWidth, 20}, 17816),
    design_record(kEdge, "Edit", "", kTabStop, {kLeftEditX, 237, kLeftEditWidth, 20}, 17817),

    design_record(0, "Button", "Test Details", kGroup, {252, 25, 240, 238}, 17818),
    design_record(0, "Static", "Lab Name:", kLabel, {261, 43, 100, 20}, 17819),
    design_record(kEdge, "Edit", "", kTabStop, {361, 41, 125, 20}, 17820),
    design_record(0, "Static", "Location:", kLabel, {261, 71, 100, 20}, 17821),
    design_record(kEdge, "Edit", "", kTabStop, {361, 69, 125, 20}, 17822),
    design_record(0, "Static", "Operator:", kLabel, {261, 99, 100, 20}, 17823),
    design_record(kEdge, "Edit", "", kTabStop, {361, 97, 125, 20}, 17824),
    design_record(0, "Static", "Notes:", kLabel, {261, 122, 95, 20}, 17825),
    // Shows how many characters the notes may still take.
    design_record(0, "Static", "", WS_CHILD | SS_RIGHT, {380, 122, 105, 20}, 17827),
    design_record(kEdge, "Edit", "", kNotes, {259, 142, 227, 122}, 17826),
};
