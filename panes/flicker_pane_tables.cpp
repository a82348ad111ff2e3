// Control tables of the flicker pane and of its results window's PST selectors.
#include "app/window_records.h"

namespace {
// Lays out the flicker pane and the selectors of its results window as plain data: a row names a
// window class, caption, style, rectangle and control id. Rectangles read as left, top, width,
// height: the "Flicker Data View" frame {104, 6, 356, 54} ends at 104 + 356 = 460, and the next
// frame starts 6 further on at 466. None of the styles contains WS_VISIBLE, so showing the
// controls is left to the code that uses the tables.
constexpr DWORD kPaneGroup = WS_CHILD | BS_GROUPBOX;
// The buttons start disabled, so a press has no effect until other code enables them. WS_TABSTOP
// lets the keyboard reach them once they are enabled.
constexpr DWORD kDisabledTab = WS_CHILD | WS_DISABLED | WS_TABSTOP;
// Report mode is what gives the lists columns. LVS_SHOWSELALWAYS keeps the selected row marked
// while the focus is on another control.
constexpr DWORD kPaneList = WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
// Centring lets a counter such as "0 / 0" grow longer without moving off the middle of its
// caption.
constexpr DWORD kCentred = WS_CHILD | SS_CENTER;
// CBS_DROPDOWNLIST allows picking but not typing, so a selection is an index into the list.
constexpr DWORD kSelector = WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
} // namespace

// Rows 0 to 2 share the data area: at most one of them shows.
WindowRecord g_flicker_view_controls[FLICKER_VIEW_CONTROL_COUNT] = {
    design_record(0, "REDIZFlickerResultsWClass", "", WS_CHILD | WS_CLIPCHILDREN | WS_BORDER, {6, 68, 994, 294}, 0, 0,
                  0, 3),
    design_record(WS_EX_CLIENTEDGE, "SysListView32", "", kPaneList, {6, 68, 994, 294}, 13000, 0, 0, 3),
    design_record(WS_EX_CLIENTEDGE, "SysListView32", "", kPaneList, {6, 68, 994, 294}, 13001, 0, 0, 3),
    design_record(0, "Button", "Flicker Setup", kPaneGroup, {6, 6, 92, 54}, 13002),
    design_record(0, "Button", "Set Up", kDisabledTab, {12, 24, 80, 27}, 13003),
    design_record(0, "Button", "Flicker Data View", kPaneGroup, {104, 6, 356, 54}, 13004),
    design_record(0, "Button", "Real Time", kDisabledTab, {110, 24, 80, 27}, 13005, 1),
    design_record(0, "Button", "Graph", kDisabledTab, {196, 24, 80, 27}, 13006),
    design_record(0, "Button", "Table", kDisabledTab, {282, 24, 80, 27}, 13007),
    design_record(0, "Button", "Results", kDisabledTab, {368, 24, 80, 27}, 13008),
    design_record(0, "Button", "Flicker Control", kPaneGroup, {466, 6, 536, 54}, 13009, 0, 0, 1),
    design_record(0, "Button", "START", kDisabledTab, {472, 24, 90, 27}, 13010),
    design_record(0, "Static", "Total Elapsed Time: ", kCentred, {256, 18, 180, 20}, 13011, 2, 2, 0),
    design_record(0, "Static", "00:00:00:00 / 00:00:00:00", kCentred, {256, 38, 180, 20}, 13012, 1, 2, 0),
    design_record(0, "Static", "PST Elapsed Time:", kCentred, {83, 18, 180, 20}, 13013, 2, 2, 0),
    design_record(0, "Static", "00:00:00:00 / 00:00:00:00", kCentred, {83, 38, 180, 20}, 13014, 1, 2, 0),
    design_record(0, "Static", "PST:", kCentred, {9, 18, 80, 20}, 13015, 2, 2, 0),
    design_record(0, "Static", "0 / 0", kCentred, {10, 38, 80, 20}, 13016, 1, 2, 0),
};

// Children of the flicker results window; the left and right pairs share their rectangles and
// are told apart by their anchors.
WindowRecord g_pst_selector_controls[PST_SELECTOR_CONTROL_COUNT] = {
    design_record(0, "Combobox", "", kSelector, {6, 28, 140, 27}, 14000, 0, 3, 0),
    design_record(0, "Combobox", "", kSelector, {6, 28, 140, 27}, 14001, 0, 4, 0),
    design_record(0, "Static", "Left PST:", kCentred, {6, 58, 140, 16}, 14002, 0, 3, 0),
    design_record(0, "Static", "Right PST:", kCentred, {6, 58, 140, 16}, 14003, 0, 4, 0),
    design_record(0, "ScrollBar", "", WS_CHILD | SBS_HORZ, {6, 6, 970, 18}, 14004, 0, 3, 1),
};
