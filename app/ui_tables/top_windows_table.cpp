// Descriptor records of the fifteen top-level windows.
#include "app/startup.h"
#include "app/window_records.h"

namespace {

// Window styles of the top-level windows.
constexpr DWORD kSizable = WS_OVERLAPPEDWINDOW;
constexpr DWORD kFixedNoCaption = WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kSizableNoClose = WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD kFixed = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Top-level windows are placed by the system; resize 3 marks the sizable windows and the wizard.
WindowRecord top_window(const char* class_name, DWORD style, int width, int height, int resize) {
    return design_record(0, class_name, app_title(), style,
                         {CW_USEDEFAULT, CW_USEDEFAULT, width, height}, 0, 0, 0, resize);
}

} // namespace

// Dynamic initialisation: the titles come from app_title, which is ready before win_main.
WindowRecord g_top_windows[TOP_WINDOW_COUNT] = {
    top_window("OVIECWClass", kSizable, 1032, 625, 3),
    top_window("REDIZWizardWClass", kFixedNoCaption, 510, 440, 3),
    top_window("REDIZWizardTestWClass", kSizable, 1032, 757, 3),
    top_window("REDIZInrushWClass", kSizableNoClose, 800, 625, 3),
    top_window("REDIZWaveformWClass", kSizable, 800, 625, 3),
    top_window("REDIZWizardDipsWClass", kFixed, 750, 690, 0),
    top_window("REDIZWizardDCDipsWClass", kFixed, 750, 690, 0),
    top_window("REDIZWizardInterharmonicsWClass", kFixed, 750, 690, 0),
    top_window("REDIZWizardFlickerSimulationWClass", kFixed, 600, 400, 0),
    top_window("REDIZWizardInrushEvaluationWClass", kSizableNoClose, 600, 435, 0),
    top_window("REDIZWizardMeasureImWClass", kSizableNoClose, 600, 500, 0),
    top_window("REDIZSourceQualificationWClass", kSizableNoClose, 600, 500, 0),
    top_window("REDIZWizardDCRippleClass", kFixed, 750, 690, 0),
    top_window("REDIZWizardVoltFluctClass", kFixed, 750, 690, 0),
    top_window("REDIZWizardFreqFluctClass", kFixed, 750, 690, 0),
};
