// Control table of the wizard's AC-source page (ids 17300 to 17323), in creation order.
#include "app/window_records.h"

namespace {
constexpr DWORD kLabel = WS_CHILD;
constexpr DWORD kTitle = WS_CHILD | SS_CENTER;
constexpr DWORD kGroupBox = WS_CHILD | BS_GROUPBOX;
constexpr DWORD kFirstRadio = WS_CHILD | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kRadio = WS_CHILD | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kDropList = WS_CHILD | WS_TABSTOP | CBS_DROPDOWNLIST;
constexpr DWORD kPush = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefaultPush = WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON;
} // namespace

// The combo boxes' items and the changing captions are set by the page when it fills and shows.
// The voltage range list and the go-on button are wider than first drawn, so "Above 150Vrms L-N"
// and "Connect & Setup" are not cut; Save as Default gives up the room.
// The last record is unused.
WindowRecord g_source_page_controls[SOURCE_PAGE_CONTROL_COUNT] = {
    design_record(0, "Static", "Connect to AC Source", kTitle, {0, 0, 488, 100}, 17300, 4),
    design_record(0, "Button", "Source Selection", kGroupBox, {6, 30, 487, 50}, 17301),
    design_record(0, "Button", "Other", kFirstRadio, {130, 40, 100, 30}, 17302),
    design_record(0, "Button", "AC Source", kRadio, {300, 40, 100, 30}, 17303),
    design_record(0, "Button", "Connection Settings", kGroupBox, {6, 80, 487, 163}, 17304),
    design_record(0, "Static", "Interface", kLabel, {56, 116, 80, 30}, 17306),
    design_record(0, "Static", "Com Port", kLabel, {56, 157, 80, 30}, 17307),
    design_record(0, "Static", "Baud Rate", kLabel, {56, 198, 80, 30}, 17308),
    design_record(0, "ComboBox", "", kDropList, {286, 116, 100, 30}, 17309),
    design_record(0, "ComboBox", "", kDropList, {286, 157, 100, 30}, 17310),
    design_record(0, "SysIPAddress32", "", WS_CHILD, {266, 157, 140, 20}, 17312),
    design_record(0, "Button", "Search", kPush, {286, 198, 100, 30}, 17313),
    design_record(0, "ComboBox", "", kDropList, {286, 198, 100, 30}, 17311),
    design_record(0, "Button", "Voltage Range Settings", kGroupBox, {6, 80, 487, 163}, 17319),
    design_record(0, "Static", "Select the applicable voltage range for the test:", kLabel, {86, 107, 320, 30}, 17320),
    design_record(0, "ComboBox", "", kDropList, {151, 137, 170, 30}, 17321),
    design_record(0, "Static", "Select the Frequency you will be testing at:", kLabel, {86, 187, 320, 15}, 17322),
    design_record(0, "ComboBox", "", kDropList, {186, 207, 100, 30}, 17323),
    design_record(0, "Button", "Next >>", kDefaultPush, {374, 266, 120, 30}, 17314),
    design_record(0, "Button", "<< Back", kPush, {6, 266, 100, 30}, 17315),
    design_record(0, "Button", "Save as Default", kPush, {238, 266, 130, 30}, 17316),
    design_record(0, "Button", "Test Connection", kPush, {112, 266, 120, 30}, 17317),
    {},
};
