// Control tables of the harmonics pane and of its results window's range band.
#include "app/window_records.h"

namespace {
// Lays out the harmonics pane as two tables of child windows: the pane's own buttons, labels,
// results window and data list, and the range fields, step buttons and scroll bars inside the
// results window. A row gives class, caption, styles, place and id. Other code finds the controls
// by id, so the ids here must agree with HarmPaneControl. The data list is LVS_OWNERDATA: it
// stores no texts and asks for them through harm_pane_list_notify.
constexpr DWORD kPaneGroup = WS_CHILD | BS_GROUPBOX;
// Names no button type, which makes a plain push button, as BS_PUSHBUTTON is 0. It takes no clicks
// until EnableWindow is called, as harm_pane_end_of_run does for START and append_row_and_follow
// for COMMENT.
constexpr DWORD kDisabledTab = WS_CHILD | WS_DISABLED | WS_TABSTOP;
// Without an SS_ style a Static is left-aligned, since SS_LEFT is 0.
constexpr DWORD kLabel = WS_CHILD | WS_CLIPCHILDREN;
// BS_AUTOCHECKBOX flips its own check mark on a click, so a click handler should read the new
// state and not toggle it again.
constexpr DWORD kAuto = WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;
// The SS_ bits have this meaning for Static controls only; a Button or Edit reads the same low
// bits as its own styles.
constexpr DWORD kRangeLabel = WS_CHILD | WS_DISABLED | SS_CENTER;
// The only one of these shared styles with WS_VISIBLE. Windows made from the others stay hidden
// until they are shown.
constexpr DWORD kRangeEdit = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | ES_CENTER;
// Unlike the Redraw button, which spells out its styles to add WS_DISABLED, the step buttons start
// enabled.
constexpr DWORD kStep = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
} // namespace

// Row 0, the results window, and row 1, the data list, share the data area; the pane shows
// one of them by view.
WindowRecord g_harm_view_controls[HARM_VIEW_CONTROL_COUNT] = {
    design_record(0, "REDIZHarmonicsResultsWClass", "", WS_CHILD | WS_BORDER, {6, 68, 994, 294}, 0, 0, 0, 3),
    design_record(WS_EX_CLIENTEDGE, "SysListView32", "",
                  WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA, {6, 68, 994, 294}, 15000, 0, 0, 3),
    design_record(0, "Button", "Harmonics Setup", kPaneGroup, {6, 6, 112, 54}, 15001),
    design_record(0, "Button", "Set Up", WS_CHILD | WS_TABSTOP, {12, 24, 100, 27}, 15002),
    design_record(0, "Button", "Harmonics View", kPaneGroup, {124, 6, 486, 54}, 15003),
    design_record(0, "Button", "Real Time", kDisabledTab, {130, 24, 100, 27}, 15004, 1),
    design_record(0, "Button", "Graph", kDisabledTab, {236, 24, 100, 27}, 15005),
    design_record(0, "Button", "Table", kDisabledTab, {342, 24, 100, 27}, 15006),
    design_record(0, "Static", "View: ", kLabel, {458, 29, 30, 20}, 15007),
    design_record(0, "Combobox", "", WS_CHILD | WS_DISABLED | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                  {494, 27, 100, 27}, 15008),
    design_record(0, "Button", "Harmonics Control", kPaneGroup, {616, 6, 386, 54}, 15009, 0, 0, 1),
    design_record(0, "Button", "START", kDisabledTab, {622, 24, 100, 27}, 15010),
    design_record(0, "Button", "COMMENT", kDisabledTab, {728, 24, 100, 27}, 15011),
    design_record(0, "Static", "Elapsed Time:", kLabel, {16, 18, 80, 15}, 15012, 0, 2, 0),
    design_record(0, "Static", "00:00:00.000", kLabel, {6, 35, 100, 15}, 15013, 3, 2, 0),
};

// Children of the results window; ids 16002 and 16003 have no row.
WindowRecord g_harm_range_controls[HARM_RANGE_CONTROL_COUNT] = {
    design_record(0, "Button", "Amp Range", kPaneGroup, {6, 6, 180, 44}, 16000, 0, 3, 0),
    design_record(0, "Button", "Auto", kAuto, {12, 12, 50, 20}, 16001, 0, 3, 0),
    design_record(0, "Static", "Max: ", kRangeLabel, {68, 10, 50, 20}, 16004, 0, 3, 0),
    design_record(WS_EX_CLIENTEDGE, "Edit", "", kRangeEdit, {124, 12, 50, 20}, 16005, 0, 3, 0),
    design_record(0, "Button", "Harmonic Range", WS_CHILD | WS_CLIPCHILDREN | BS_GROUPBOX, {192, 6, 292, 44}, 16006,
                  0, 3, 0),
    design_record(0, "Button", "Auto", kAuto, {198, 12, 50, 20}, 16007, 0, 3, 0),
    design_record(0, "Static", "Min: ", kRangeLabel, {254, 10, 50, 20}, 16008, 0, 3, 0),
    design_record(WS_EX_CLIENTEDGE, "Edit", "", kRangeEdit, {310, 12, 50, 20}, 16009, 0, 3, 0),
    design_record(0, "Static", "Max: ", WS_CHILD | WS_DISABLED | WS_CLIPCHILDREN | SS_CENTER, {366, 10, 50, 20},
                  16010, 0, 3, 0),
    design_record(WS_EX_CLIENTEDGE, "Edit", "", kRangeEdit, {422, 12, 50, 20}, 16011, 0, 3, 0),
    design_record(0, "Button", "Redraw", WS_CHILD | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON, {6, 6, 100, 27}, 16012,
                  0, 4, 0),
    design_record(0, "Button", "<", kStep, {350, 58, 22, 22}, 16013, 0, 3, 0),
    design_record(0, "Button", ">", kStep, {350, 60, 22, 22}, 16014, 0, 4, 0),
    design_record(0, "ScrollBar", "", WS_CHILD | WS_DISABLED | SBS_HORZ, {6, 56, 975, 18}, 16015, 0, 3, 1),
    design_record(0, "ScrollBar", "", WS_CHILD | WS_CLIPCHILDREN | SBS_HORZ, {6, 6, 970, 18}, 16016, 0, 3, 1),
    design_record(0, "Button", "", WS_CHILD | WS_CLIPCHILDREN | BS_BITMAP, {6, 6, 24, 24}, 16017),
};
