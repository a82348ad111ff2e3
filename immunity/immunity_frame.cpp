/*
 * Carries an immunity test window from a loaded test's source check to its closing. A loaded test
 * passes through the reconnection offer and then the fit check; when either refuses, it puts the
 * wizard at its welcome step, posts WM_CLOSE and returns false, so the caller must stop there. The
 * connected flag of the source link ties the steps together: the offer may clear it, the fit check
 * and the caption read it, and the return to the wizard clears it for the next test.
 */
#include "immunity/immunity_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/startup.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "comms/comms.h"
#include "comms/connect_dialog.h"
#include "comms/source_dialogs.h"
#include "comms/source_output.h"
#include "comms/source_recovery.h"
#include "comms/source_settings.h"
#include "files/file_services.h"
#include "wizard/test_kinds.h"
#include "wizard/wizard.h"

bool immunity_reconnection_offer(HWND window, bool source_setup_dialog) {
    for (;;) {
        const int answer = MessageBoxA(nullptr, "Would you like to connect to an AC Source and continue this test?",
                                       "Reconnect", MB_YESNOCANCEL);
        if (answer == IDNO) {
            // Answering No lets the test go on without a source: the fit check then passes
            // whatever its refusal, and the caption is the bare title.
            g_source_link.connected = 0;
            return true;
        }
        if (answer != IDYES) {
            wizard_set_step(WIZARD_STEP_WELCOME);
            // Posted rather than sent, so the window is still there while this call returns false.
            PostMessageA(window, WM_CLOSE, 0, 0);
            return false;
        }
        const INT_PTR result = DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(104), g_wizard_window, connect_dlgproc, 1);
        // A dialog result of 2 or the unsupported model asks the first question again, which
        // leaves No and Cancel open to the engineer.
        if (result == 2 || g_source_link.model == MODEL_PACIFIC_UPC) {
            if (g_source_link.model == MODEL_PACIFIC_UPC)
                MessageBoxA(window, g_ui_text[1729], "Unsupported Test", MB_OK | MB_ICONINFORMATION);
            continue;
        }
        if (!source_setup_dialog) return true;
        static constexpr int kAcImmunityKinds[] = {3, 15, 16, 19, 20, 30, 33, 34, 35, 36, 84, 85, 95, 96};
        const bool ac_kind = std::find(std::begin(kAcImmunityKinds), std::end(kAcImmunityKinds), g_test_kind) !=
                             std::end(kAcImmunityKinds);
        if (ac_kind && g_source_link.option_word == 99)
            DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(225), g_wizard_window, source_output_dlgproc, 0);
        else
            g_source_transformer = false;
        return true;
    }
}

bool immunity_loaded_test_fits(HWND window, const std::optional<std::string>& refusal) {
    if (!refusal || g_source_link.connected == 0) return true;
    MessageBoxA(window, refusal->c_str(), "Setup Error", MB_OK | MB_ICONWARNING);
    wizard_set_step(WIZARD_STEP_WELCOME);
    PostMessageA(window, WM_CLOSE, 0, 0);
    return false;
}

std::optional<std::string> immunity_voltage_refusal(double volts, double limit) {
    // Both ends are accepted: with a limit of 300, 300.0 passes while 300.1 and -0.1 are refused.
    // A NaN fails both comparisons and is refused too.
    if (volts >= 0.0 && volts <= limit) return std::nullopt;
    char text[128];
    std::snprintf(text, sizeof text, "Invalid Nominal Voltage, Set a voltage between %0.1fV and %0.1fV", 0.0, limit);
    return std::string(text);
}

std::string immunity_window_caption() {
    std::string caption = app_title();
    if (g_source_link.connected == 0) return caption;
    caption += "     ";
    const char* reply = g_source_link.id_reply;
    if (reply[0] == '\0') return caption + "Unknown Connection";
    caption += g_source_link.interface == LINK_LAN ? "LAN" : g_source_link.interface == LINK_USB ? "USB" : "SER";
    // A reply without a comma names no model after the link.
    const char* comma = std::strchr(reply, ',');
    // The comma is kept as the separator: a reply of "ABC,5000,1" over the network ends the
    // caption with "LAN,5000,1".
    return caption + (comma ? comma : "");
}

void immunity_fill_combo(HWND combo, std::initializer_list<int> texts) {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int t : texts)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_ui_text[static_cast<std::size_t>(t)]));
}

std::string immunity_list_text(HWND combo) {
    const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected.
    if (selected < 0) return {};
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
    // CB_GETLBTEXTLEN may report more than the real length, so the text is cut at its terminating
    // null.
    text.resize(std::strlen(text.c_str()));
    return text;
}

void immunity_return_to_wizard(HWND window) {
    // The flag must be read before the next line clears it.
    wizard_set_step(g_test_from_file ? WIZARD_STEP_WELCOME : WIZARD_STEP_SOURCE);
    g_test_from_file = false;
    ShowWindow(g_wizard_window, SW_SHOW);
    ShowWindow(window, SW_HIDE);
    g_source_link.connected = 0;
}

namespace {
// Made once and kept for the life of the process, as the windows themselves are.
HBRUSH green_brush() {
    static HBRUSH brush = CreateSolidBrush(RGB(30, 200, 30));
    return brush;
}
HBRUSH red_brush() {
    static HBRUSH brush = CreateSolidBrush(RGB(200, 30, 30));
    return brush;
}
}  // namespace

LRESULT immunity_indicator_colour(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, source_output_may_be_on() ? RGB(255, 255, 255) : RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(source_output_may_be_on() ? red_brush() : green_brush());
}

LRESULT immunity_status_colour(HWND window, WPARAM wparam, LPARAM lparam) {
    // Called first, so that the colours it sets in the DC cannot replace the text colour chosen
    // below.
    const LRESULT brush = DefWindowProcA(window, WM_CTLCOLORSTATIC, wparam, lparam);
    // Only the first letter is compared, so a truncated text is enough.
    char text[8] = {};
    GetWindowTextA(reinterpret_cast<HWND>(lparam), text, sizeof text);
    SetTextColor(reinterpret_cast<HDC>(wparam),
                 text[0] == 'C' ? RGB(20, 200, 20) : text[0] == 'P' ? RGB(255, 128, 0) : RGB(0, 0, 0));
    return brush;
}

void immunity_fit_to_controls(HWND window, WindowRecord* record) {
    // Beyond the lowest and the rightmost control, as far as the panels stand in from the sides.
    constexpr int kMarginPx = 6;
    LONG lowest = 0;
    LONG rightmost = 0;
    // Hidden children are counted as well.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        // Two points convert both corners from screen to client coordinates, where they compare
        // with the client rectangle.
        MapWindowPoints(nullptr, window, reinterpret_cast<LPPOINT>(&r), 2);
        lowest = std::max(lowest, r.bottom);
        rightmost = std::max(rightmost, r.right);
    }
    RECT client{};
    GetClientRect(window, &client);
    // With a client height of 400, a control ending at 396 grows the window by 2 and one ending at
    // 410 by 16.
    const int grow_down = std::max(0, static_cast<int>(lowest + kMarginPx - client.bottom));
    // A control that only touches the right edge keeps the window's width.
    const int grow_right = rightmost > client.right ? static_cast<int>(rightmost + kMarginPx - client.right) : 0;
    if (grow_down == 0 && grow_right == 0) return;
    RECT outer{};
    GetWindowRect(window, &outer);
    // SetWindowPos takes the outer size, so the growth is added to that and not to the client
    // size.
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + grow_right, outer.bottom - outer.top + grow_down,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    record->current.width += grow_right;
    record->current.height += grow_down;
}
