// Control tables of the wizard test window and of the groups inside its graph panes.
#include "app/window_records.h"

namespace {
constexpr DWORD kChild = WS_CHILD;
constexpr DWORD kList = WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
constexpr DWORD kGroup = WS_CHILD | BS_GROUPBOX;
constexpr DWORD kPush = WS_CHILD | BS_PUSHBUTTON;
constexpr DWORD kPushOff = WS_CHILD | BS_PUSHBUTTON | WS_DISABLED;
constexpr DWORD kLabel = WS_CHILD | SS_LEFT;
constexpr DWORD kCentred = WS_CHILD | SS_CENTER;
constexpr DWORD kRangeEdit = WS_CHILD | ES_CENTER | WS_VISIBLE | WS_DISABLED | WS_TABSTOP;
constexpr DWORD kPstCombo = WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
} // namespace

// The two panes and the three lists share one rectangle; one of them shows at a time.
// Anchor 3 measures y from the bottom edge, so the button rows sit under the panes.
WindowRecord g_wizard_test_controls[WIZARD_TEST_CONTROL_COUNT] = {
    design_record(WS_EX_CLIENTEDGE, "REDIZWizardHarmonicsWClass", "", kChild | WS_CLIPCHILDREN | WS_BORDER,
                  {6, 6, 1012, 638}, 0, 0, 0, 3),
    design_record(0, "REDIZWizardFlickerWClass", "", kChild | WS_CLIPCHILDREN | WS_BORDER, {6, 6, 1012, 638}, 0, 0,
                  0, 3),
    // The harmonics table makes its rows when shown: a day-long test has over a million.
    design_record(WS_EX_CLIENTEDGE, "SysListView32", "", kList | LVS_OWNERDATA, {6, 6, 1012, 638}, 17631, 0, 0, 3),
    design_record(WS_EX_CLIENTEDGE, "SysListView32", "", kList, {6, 6, 1012, 638}, 17653, 0, 0, 3),
    design_record(WS_EX_CLIENTEDGE, "SysListView32", "", kList, {6, 6, 1012, 638}, 17654, 0, 0, 3),
    design_record(0, "Button", "", kGroup, {0, 0, 1024, 25}, 17601, 0, 3, 1),
    design_record(0, "Static", "", kLabel, {3, 0, 714, 17}, 17602, 0, 3, 1),
    design_record(0, "Static", "Source Status:", kCentred, {205, 0, 93, 17}, 17603, 0, 4, 0),
    design_record(0, "Static", "OFF", kCentred | SS_CENTERIMAGE, {154, 0, 46, 20}, 17604, 2, 4, 0),
    design_record(0, "Button", "SHUTDOWN SOURCE", kPush, {0, 0, 150, 20}, 17605, 1, 4, 0),
    design_record(0, "Button", "", kChild | BS_ICON, {6, 31, 42, 42}, 17600, 0, 4, 0),
    design_record(0, "Button", "Control", kGroup, {6, 28, 204, 54}, 17606, 0, 3, 0),
    design_record(0, "Button", "Start", kPush, {12, 34, 60, 30}, 17607, 0, 3, 0),
    design_record(0, "Button", "Clear", kPushOff, {78, 34, 60, 30}, 17608, 0, 3, 0),
    design_record(0, "Button", "WFA", kPushOff, {144, 34, 60, 30}, 17609, 0, 3, 0),
    design_record(0, "Button", "View Real Time", kGroup, {216, 28, 339, 54}, 17610, 0, 3, 0),
    design_record(0, "Button", "Data", kPush, {289, 34, 61, 30}, 17611, 0, 3, 0),
    design_record(0, "Button", "Graph", kPush, {222, 34, 61, 30}, 17612, 0, 3, 0),
    design_record(0, "Button", "Table", kPush, {356, 34, 61, 30}, 17613, 0, 3, 0),
    design_record(0, "Static", "View Mode:", kLabel, {423, 53, 70, 15}, 17614, 0, 3, 0),
    design_record(0, "ComboBox", "", kChild | CBS_DROPDOWNLIST, {423, 41, 70, 13}, 17615, 0, 3, 0),
    design_record(0, "Static", "Phase 1", kCentred, {499, 53, 50, 15}, 17616, 0, 3, 0),
    design_record(0, "Button", "<", kPushOff, {499, 34, 20, 20}, 17617, 0, 3, 0),
    design_record(0, "Button", ">", kPush, {526, 34, 20, 20}, 17618, 0, 3, 0),
    design_record(0, "Button", "Data", kGroup, {561, 28, 411, 54}, 17619, 0, 3, 0),
    design_record(0, "Button", "Export", kPushOff, {567, 34, 51, 30}, 17620, 0, 3, 0),
    design_record(0, "Button", "Note", kPushOff, {626, 34, 51, 30}, 17621, 0, 3, 0),
    design_record(0, "Button", "", kChild | BS_BITMAP | WS_DISABLED, {681, 34, 30, 30}, 17622, 0, 3, 0),
    design_record(0, "Static", "Time Left:", kLabel, {717, 52, 60, 15}, 17623, 0, 3, 0),
    design_record(0, "Static", "00:00:00", kLabel, {717, 36, 60, 15}, 17624, 0, 3, 0),
    design_record(0, "Static", "Elapsed Time:", kLabel, {782, 52, 85, 15}, 17626, 0, 3, 0),
    design_record(0, "Static", "00:00:00.000", kLabel, {782, 36, 85, 15}, 17625, 1, 3, 0),
    design_record(0, "Static", "Test Count:", kCentred, {867, 52, 95, 15}, 17628, 0, 3, 0),
    design_record(0, "Static", "[0] 0/0", kCentred, {882, 36, 65, 15}, 17627, 0, 3, 0),
    design_record(0, "Button", "<", kPush, {867, 35, 15, 15}, 17629, 0, 3, 0),
    design_record(0, "Button", ">", kPush, {948, 35, 15, 15}, 17630, 0, 3, 0),
    design_record(0, "Button", "Control", kGroup, {6, 28, 128, 54}, 17633, 0, 3, 0),
    design_record(0, "Button", "Start", kPush, {12, 36, 55, 30}, 17634, 0, 3, 0),
    design_record(0, "Button", "Inrush", kPush, {73, 36, 55, 30}, 17635, 0, 3, 0),
    design_record(0, "Button", "View", kGroup, {140, 28, 433, 54}, 17636, 0, 3, 0),
    design_record(0, "Button", "Real Time", kPush, {221, 36, 68, 30}, 17637, 0, 3, 0),
    design_record(0, "Button", "IFS Graph", kPush, {146, 36, 68, 30}, 17638, 0, 3, 0),
    design_record(0, "Button", "PST Graph", kPush, {296, 36, 68, 30}, 17639, 0, 3, 0),
    design_record(0, "Button", "Table", kPush, {371, 36, 68, 30}, 17640, 0, 3, 0),
    design_record(0, "Button", "Results", kPush, {446, 36, 68, 30}, 17641, 0, 3, 0),
    design_record(0, "Static", "Phase 1", kCentred, {521, 54, 50, 15}, 17642, 0, 3, 0),
    design_record(0, "Button", "<", kPushOff, {521, 35, 20, 20}, 17643, 0, 3, 0),
    design_record(0, "Button", ">", kPush, {551, 35, 20, 20}, 17644, 0, 3, 0),
    design_record(0, "Button", "Data", kGroup, {578, 28, 395, 54}, 17645, 0, 3, 0),
    design_record(0, "Button", "Export", kPush, {584, 36, 48, 30}, 17646, 0, 3, 0),
    design_record(0, "Static", "Total Elapsed Time: ", kLabel, {647, 54, 125, 15}, 17647, 0, 3, 0),
    design_record(0, "Static", "00:00:00:00 / 00:00:00:00", kLabel, {637, 39, 147, 15}, 17648, 1, 3, 0),
    design_record(0, "Static", "PST Elapsed Time:", kLabel, {794, 54, 130, 15}, 17649, 0, 3, 0),
    design_record(0, "Static", "00:00:00:00 / 00:00:00:00", kLabel, {784, 39, 147, 15}, 17650, 0, 3, 0),
    design_record(0, "Static", "PST:", kCentred, {927, 54, 35, 15}, 17651, 0, 3, 0),
    design_record(0, "Static", "0 / 0", kCentred, {927, 39, 43, 15}, 17652, 0, 3, 0),
};

WindowRecord g_test_harm_group_controls[TEST_HARM_GROUP_CONTROL_COUNT] = {
    design_record(0, "Button", "Amp Range", kGroup, {6, 6, 180, 44}, 17700, 0, 3, 0),
    design_record(0, "Button", "Auto", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, {12, 12, 50, 20}, 17701, 0, 3, 0),
    design_record(0, "Static", "Max: ", kCentred | WS_DISABLED, {68, 10, 50, 20}, 17702, 0, 3, 0),
    design_record(WS_EX_CLIENTEDGE, "Edit", "", kRangeEdit, {124, 12, 50, 20}, 17703, 0, 3, 0),
    design_record(0, "Button", "Harmonic Range", kGroup, {192, 6, 292, 44}, 17704, 0, 3, 0),
    design_record(0, "Button", "Auto", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, {198, 12, 50, 20}, 17705, 0, 3, 0),
    design_record(0, "Static", "Min: ", kCentred | WS_DISABLED, {254, 10, 50, 20}, 17706, 0, 3, 0),
    design_record(WS_EX_CLIENTEDGE, "Edit", "", kRangeEdit, {310, 12, 50, 20}, 17707, 0, 3, 0),
    design_record(0, "Static", "Max: ", kCentred | WS_DISABLED, {366, 10, 50, 20}, 17708, 0, 3, 0),
    design_record(WS_EX_CLIENTEDGE, "Edit", "", kRangeEdit, {422, 12, 50, 20}, 17709, 0, 3, 0),
    design_record(0, "Button", "Redraw", kPushOff | WS_TABSTOP, {6, 6, 60, 27}, 17710, 0, 4, 0),
    design_record(0, "Button", "<", kPush | WS_TABSTOP, {300, 33, 22, 22}, 17711, 0, 3, 0),
    design_record(0, "Button", ">", kPush | WS_TABSTOP, {300, 33, 22, 22}, 17712, 0, 4, 0),
    design_record(0, "ScrollBar", "", kChild | SBS_HORZ | WS_DISABLED, {6, 50, 997, 18}, 17713, 0, 3, 1),
    design_record(0, "ScrollBar", "", kChild | SBS_HORZ | WS_CLIPCHILDREN, {6, 6, 994, 18}, 17714, 0, 3, 1),
    design_record(0, "Button", "", kChild | BS_BITMAP | WS_CLIPCHILDREN, {6, 6, 24, 24}, 17715, 0, 0, 0),
};

WindowRecord g_test_flicker_group_controls[TEST_FLICKER_GROUP_CONTROL_COUNT] = {
    design_record(0, "ComboBox", "", kPstCombo, {6, 28, 140, 27}, 17716, 0, 3, 0),
    design_record(0, "ComboBox", "", kPstCombo, {6, 28, 140, 27}, 17717, 0, 4, 0),
    design_record(0, "Static", "Left PST:", kCentred, {6, 58, 140, 16}, 17718, 0, 3, 0),
    design_record(0, "Static", "Right PST:", kCentred, {6, 58, 140, 16}, 17719, 0, 4, 0),
    design_record(0, "Button", "<", kPush, {6, 6, 16, 16}, 17720, 0, 3, 0),
    design_record(0, "Button", ">", kPush, {162, 6, 16, 16}, 17721, 0, 3, 0),
    design_record(0, "ScrollBar", "", kChild | SBS_HORZ, {6, 9, 994, 18}, 17722, 0, 3, 1),
};
