// Watching an export from inside its modal "Export Progress" dialog: the test window is painted
// over and over while the worker runs, what it shows is checked each time, and the dialog is
// closed once it says how the export ended.
#pragma once

#include <functional>
#include <string>

#include "app/startup.h"
#include "app/timer_services.h"
#include "export/export_progress_dialog.h"
#include "platform/platform.h"

namespace export_watch {

struct Watch {
    std::string status;       // the last dialog's status text
    int paints = 0;           // paints of the test window while the export ran
    bool view_changed = false;
    std::function<bool()> view_same;
    std::function<void()> during;  // done on every tick while the export runs, before the paint
    std::string png;          // the first paint during the export, rendered here when set
    HWND closed = nullptr;    // the dialog last told to close
};

inline Watch*& current() {
    static Watch* watch = nullptr;
    return watch;
}

constexpr int kTick = 40977;  // the watch's one-shot timer, as a command
constexpr double kTickMs = 15;

inline LRESULT CALLBACK watch_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_COMMAND || LOWORD(wparam) != kTick || !current())
        return DefWindowProcA(window, message, wparam, lparam);
    Watch& w = *current();
    HWND dialog = GetActiveWindow();
    HWND close = dialog ? GetDlgItem(dialog, IDC_EXPORT_CLOSE) : nullptr;
    if (close && !IsWindowVisible(close)) {
        // An export runs: the test window paints, and what it shows is checked.
        w.closed = nullptr;
        if (w.during) w.during();
        if (w.view_same && !w.view_same()) w.view_changed = true;
        InvalidateRect(ui_wizard_test_window(), nullptr, TRUE);
        UpdateWindow(ui_wizard_test_window());
        if (!w.png.empty() && w.paints == 0) platform::render_window_png(ui_wizard_test_window(), w.png);
        ++w.paints;
    } else if (close && dialog != w.closed) {
        char text[256] = {};
        GetWindowTextA(GetDlgItem(dialog, IDC_EXPORT_STATUS), text, sizeof text);
        if (w.status.empty() || w.status == "Export Completed") w.status = text;  // a failure is kept
        w.closed = dialog;
        PostMessageA(dialog, WM_COMMAND, IDC_EXPORT_CLOSE, 0);
    }
    // A timer, not a posted message: a queue never empty would starve the dialog's own timers.
    timer_oneshot_add(timer_oneshot_service(), kTickMs, window, kTick, true);
    return 0;
}

// Runs `launch`, which opens the modal dialog, under the watch; `during` acts on every tick of it.
inline Watch run(const std::function<void()>& launch, std::function<bool()> view_same, const std::string& png = "",
                 std::function<void()> during = {}) {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = watch_proc;
        wc.hInstance = g_hinstance;
        wc.lpszClassName = "CaldrixExportWatch";
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    Watch w;
    w.view_same = std::move(view_same);
    w.during = std::move(during);
    w.png = png;
    current() = &w;
    HWND watcher = CreateWindowExA(0, "CaldrixExportWatch", "", 0, 0, 0, 0, 0, nullptr, nullptr, g_hinstance, nullptr);
    timer_oneshot_add(timer_oneshot_service(), kTickMs, watcher, kTick, true);
    launch();
    current() = nullptr;
    DestroyWindow(watcher);
    return w;
}

} // namespace export_watch
