// Control table of the inrush evaluation window. Row order is the Tab order.
#include "app/window_records.h"

namespace {
// Describes the evaluation window as control records: a title, a group box with the buttons and
// the duration field, then caption and value pairs down the page. Captions are right-aligned and
// end at x 236, while the values are centred in boxes further right. No style here includes
// WS_VISIBLE, so the controls stay hidden until something shows them.
constexpr DWORD kTitle = WS_CHILD | SS_CENTER;
constexpr DWORD kLabel = WS_CHILD | SS_RIGHT;
// Same bits as kTitle, but named apart so that the values can be restyled without touching the
// title.
constexpr DWORD kValue = WS_CHILD | SS_CENTER;
constexpr DWORD kPush = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
} // namespace

// Find rows by ID, not by offset from 19101: Source Status is at index 7 but has ID 19110, because
// its pair stands ahead of 19108 and 19109. Tab stops are Start, Close and the duration field,
// which starts at 2. The value boxes 240 and 180 wide share the centre x 396 (276 + 120 and 306 +
// 90), so keep that sum when resizing one.
WindowRecord g_inrush_eval_controls[INRUSH_EVAL_CONTROL_COUNT] = {
    design_record(0, "Static", "Inrush Evaluation Test", kTitle, {10, 6, 580, 30}, 19101, 5, 0, 0),
    design_record(0, "Button", "Test Controls", WS_CHILD | BS_GROUPBOX, {10, 40, 570, 50}, 19102, 0, 0, 0),
    design_record(0, "Button", "Start", kPush, {26, 58, 120, 25}, 19103, 0, 0, 0),
    design_record(0, "Button", "Close", kPush, {166, 58, 120, 25}, 19104, 0, 0, 0),
    design_record(0, "Static", "Duration:", kLabel, {306, 60, 80, 25}, 19105, 2, 0, 1),
    design_record(0, "Edit", "2", WS_CHILD | WS_BORDER | WS_TABSTOP | ES_RIGHT, {406, 58, 50, 25}, 19106, 2, 0, 1),
    design_record(0, "Static", "Minute(s)", WS_CHILD | SS_LEFT, {466, 60, 80, 25}, 19107, 2, 0, 1),
    design_record(0, "Static", "Source Status:", kLabel, {36, 115, 200, 22}, 19110, 3, 0, 1),
    design_record(0, "Static", "Off", kValue, {366, 115, 50, 25}, 19111, 2, 0, 1),
    design_record(0, "Static", "Output Settings:", kLabel, {36, 165, 200, 22}, 19108, 3, 0, 1),
    design_record(0, "Static", "", kValue, {306, 165, 180, 25}, 19109, 2, 0, 1),
    design_record(0, "Static", "Time Elapsed:", kLabel, {36, 195, 200, 22}, 19112, 3, 0, 1),
    design_record(0, "Static", "", kValue, {306, 195, 180, 25}, 19113, 2, 0, 1),
    design_record(0, "Static", "Inrush Current:", kLabel, {36, 225, 200, 22}, 19114, 3, 0, 1),
    design_record(0, "Static", "", kValue, {276, 225, 240, 22}, 19115, 2, 0, 1),
    design_record(0, "Static", "Inrush Ripple:", kLabel, {36, 255, 200, 22}, 19116, 3, 0, 1),
    design_record(0, "Static", "", kValue, {276, 255, 240, 25}, 19117, 2, 0, 1),
    design_record(0, "Static", "Final Inrush Current:", kLabel, {36, 295, 200, 22}, 19118, 5, 0, 1),
    design_record(0, "Static", "", kValue, {306, 295, 180, 25}, 19119, 5, 0, 1),
    design_record(0, "Static", "Final Inrush Ripple:", kLabel, {36, 335, 200, 22}, 19120, 5, 0, 1),
    design_record(0, "Static", "", kValue, {306, 335, 180, 25}, 19121, 5, 0, 1),
    design_record(0, "Static", "Result:", kLabel, {36, 375, 200, 22}, 19122, 5, 0, 1),
    design_record(0, "Static", "", kValue, {306, 375, 180, 25}, 19123, 5, 0, 1),
};
