// The flicker family's commands of the wizard test window. The flicker run is built separately;
// until then its buttons say so and its other commands are only noted.
#include "app/neighbour_services.h"
#include "comms/source_output.h"
#include "testrun/harm_run.h"

namespace {

constexpr int FIRST_FLICKER_BUTTON = 17633;
constexpr int LAST_FLICKER_BUTTON = 17652;

} // namespace

LRESULT flicker_test_command(HWND window, UINT, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    if (id == ID_SHUTDOWN_SOURCE) {
        source_output_off_quick();
        return 0;
    }
    report_missing_service("flicker_test_command", "the flicker test run");
    const bool button_click = HIWORD(wparam) == BN_CLICKED && lparam != 0;
    if (button_click && id >= FIRST_FLICKER_BUTTON && id <= LAST_FLICKER_BUTTON)
        MessageBoxA(window, "Flicker tests are not available in this version (the flicker test run is not built).",
                    "Caldrix", MB_OK | MB_ICONINFORMATION);
    return 0;
}
