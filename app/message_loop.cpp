// The user-interface thread's message loop, routing Tab and Shift+Tab to the right window.
#include "app/startup.h"

namespace {
constexpr int kAcceleratorTable = 100;
} // namespace

HWND accelerator_target(HWND hwnd) {
    // Tried in this order. A window that holds the keys itself (as it does on opening, or once the
    // control that held them is disabled) takes its own Tab, so its focus mover starts at its first
    // tab stop rather than the key going nowhere.
    const HWND windows_with_focus_commands[] = {
        g_wizard_window,       g_wizard_test_window, g_inrush_window,   g_waveform_window,
        g_dips_window,         g_dcdips_window,      g_ih_window,       g_flicker_sim_window,
        g_inrush_eval_window,  g_imped_window,       g_dcripple_window, g_vfluct_window,
        g_fvar_window,
    };
    for (HWND top : windows_with_focus_commands)
        if (top && (top == hwnd || IsChild(top, hwnd))) return top;
    return g_main_window;
}

int run_message_loop() {
    HACCEL accelerators = LoadAcceleratorsA(g_hinstance, MAKEINTRESOURCEA(kAcceleratorTable));
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // An accelerator hit becomes WM_COMMAND 134 or 135 to the target and is not dispatched.
        if (TranslateAcceleratorA(accelerator_target(msg.hwnd), accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
