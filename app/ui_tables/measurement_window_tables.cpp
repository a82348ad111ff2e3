// Control tables of the waveform window.
#include "app/window_records.h"

namespace {
constexpr DWORD kWaveChild = WS_CHILD;
constexpr DWORD kWavePush = WS_CHILD | BS_PUSHBUTTON;
} // namespace

// The waveform window: test controls along the top, the status strip along the bottom
// (anchor 3 and 4 measure from the bottom and bottom-right edges).
WindowRecord g_waveform_controls[WAVEFORM_CONTROL_COUNT] = {
    design_record(0, "Static", "Waveform Analysis", kWaveChild | SS_CENTER, {-300, 6, 600, 30}, 18000, 4, 1, 0),
    design_record(0, "Button", "Test Control", kWaveChild | WS_CLIPCHILDREN | BS_GROUPBOX, {60, 40, 640, 50}, 18001),
    design_record(0, "Button", "Perform Analysis", kWavePush | WS_CLIPCHILDREN, {66, 58, 160, 25}, 18002),
    design_record(0, "Button", "<", kWavePush | WS_DISABLED, {232, 60, 20, 20}, 18003),
    design_record(0, "Static", "Phase 1", kWaveChild | SS_LEFT, {258, 63, 45, 15}, 18004),
    design_record(0, "Static", "Phase 1", kWaveChild | WS_TABSTOP | SS_NOTIFY | SS_ICON, {309, 63, 15, 15}, 18005),
    design_record(0, "Button", ">", kWavePush, {329, 60, 20, 20}, 18006),
    design_record(0, "Button", "Display Results", kWaveChild | BS_AUTOCHECKBOX, {365, 58, 105, 25}, 18007),
    design_record(0, "Static", "Background Colour:", kWaveChild | SS_LEFT, {476, 63, 120, 20}, 18008),
    design_record(0, "Button", "Black", kWaveChild | WS_GROUP | BS_AUTORADIOBUTTON, {596, 49, 60, 19}, 18009),
    design_record(0, "Button", "White", kWaveChild | BS_AUTORADIOBUTTON, {596, 69, 60, 19}, 18010),
    design_record(0, "Button", "", kWaveChild | BS_ICON, {708, 48, 42, 42}, 18011),
    design_record(0, "Button", "", kWaveChild | BS_GROUPBOX, {0, 0, 792, 25}, 18012, 0, 3, 1),
    design_record(0, "Static", "", kWaveChild | SS_LEFT, {3, 0, 482, 17}, 18013, 0, 3, 1),
    design_record(0, "Static", "Source Status:", kWaveChild | SS_CENTER, {205, 0, 93, 17}, 18014, 0, 4, 0),
    design_record(0, "Static", "OFF", kWaveChild | SS_CENTERIMAGE | SS_CENTER, {154, 0, 46, 20}, 18015, 2, 4, 0),
    design_record(0, "Button", "SHUTDOWN SOURCE", kWavePush, {0, 0, 150, 20}, 18016, 1, 4, 0),
};
