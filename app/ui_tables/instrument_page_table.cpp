// Control table of the wizard's instrument page ("Connect to Instrument").
#include "app/window_records.h"

namespace {
// Describes the instrument page as control records for two connection modes that share one area.
// The device list covers y 121 to 246, the same space as the interface, port and baud rate rows,
// and the IP address field and Search button lie over two of the drop-down lists. All rows are
// created hidden, as no style has WS_VISIBLE, so the code that shows them must pick one set.
constexpr DWORD kStatic = WS_CHILD;
constexpr DWORD kGroup = WS_CHILD | BS_GROUPBOX;
// With no BS_ type bits this gives a plain push button, and rows add other types with OR. The IP
// address field uses it too, so a button bit added here would also reach that control. WS_GROUP on
// Auto Detect starts the radio group that Manual Connect joins.
constexpr DWORD kButton = WS_CHILD | WS_TABSTOP;
constexpr DWORD kDropList = WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// Report view shows no items until columns are added. LVS_SHOWSELALWAYS keeps the chosen device
// marked when the focus moves on, for example to Connect.
constexpr DWORD kDeviceList = WS_CHILD | WS_TABSTOP | WS_VSCROLL | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
} // namespace

// The Refresh button's icon is set by the wizard when it dresses its buttons.
WindowRecord g_instrument_page_controls[INSTRUMENT_PAGE_CONTROL_COUNT] = {
    design_record(0, "Static", "Connect to Instrument", kStatic | SS_CENTER, {0, 0, 488, 30}, 17200, 4),
    design_record(0, "Button", "Connection Mode", kGroup, {6, 30, 487, 47}, 17201),
    design_record(0, "Button", "Auto Detect", kButton | WS_GROUP | BS_AUTORADIOBUTTON, {130, 40, 120, 30}, 17202),
    design_record(0, "Button", "Manual Connect", kButton | BS_AUTORADIOBUTTON, {300, 40, 120, 30}, 17203),
    design_record(0, "Button", "Connection Settings", kGroup, {6, 80, 487, 175}, 17204),
    design_record(0, "Static", "\tDetected Compatible Devices", kStatic | SS_CENTER, {12, 100, 400, 20}, 17205, 1),
    design_record(WS_EX_CLIENTEDGE, "SysListView32", "", kDeviceList, {12, 121, 473, 125}, 17206, 0, 0, 3),
    design_record(0, "Button", "", kButton | BS_ICON, {461, 94, 24, 24}, 17219),
    design_record(0, "Static", "Interface", kStatic, {56, 136, 80, 30}, 17207),
    design_record(0, "Static", "Com Port", kStatic, {56, 172, 80, 30}, 17208),
    design_record(0, "Static", "Baud Rate", kStatic, {56, 208, 80, 25}, 17209),
    design_record(0, "ComboBox", "", kDropList, {286, 136, 100, 30}, 17210),
    design_record(0, "ComboBox", "", kDropList, {286, 172, 100, 30}, 17211),
    design_record(0, "SysIPAddress32", "", kButton, {266, 172, 140, 20}, 17213),
    design_record(0, "Button", "Search", kButton, {286, 208, 100, 20}, 17214),
    design_record(0, "ComboBox", "", kDropList, {286, 208, 100, 30}, 17212),
    design_record(0, "Button", "Connect", kButton | BS_DEFPUSHBUTTON, {394, 266, 100, 30}, 17215),
    design_record(0, "Button", "<< Back", kButton, {6, 266, 100, 30}, 17216),
    design_record(0, "Button", "Save as Default", kButton, {238, 266, 150, 30}, 17217),
    design_record(0, "Button", "Test Connection", kButton, {112, 266, 120, 30}, 17218),
};
