// A window that hosts the instrument page's controls and hands its messages to the page, as
// the wizard's page area does on step 4.
#pragma once

#include <string>

#include "app/layout.h"
#include "app/window_records.h"
#include "comms/analyser_page.h"
#include "platform/winapi.h"
#include "wizard/wizard.h"

namespace analyser_page_host {

// Passes every message on unchanged, including those sent while the window is being created, and
// returns the page's answer as its own.
inline LRESULT CALLBACK host_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return analyser_page_proc(hwnd, message, wparam, lparam);
}

// The program's own face, as start-up registers it, so renderings show the real metrics.
inline void register_ui_font() {
    // The static runs the installation once per process. If the resource is missing it yields
    // false and the caller carries on, with Windows choosing a substitute face.
    static bool done = [] {
        HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(203), "BINARY");
        if (!found) return false;
        void* data = LockResource(LoadResource(nullptr, found));
        DWORD installed = 0;
        return data && AddFontMemResourceEx(data, SizeofResource(nullptr, found), nullptr, &installed) != nullptr;
    }();
    (void)done;
}

inline HWND create() {
    static const char* name = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = host_proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = "AnalyserPageTestHost";
        RegisterClassExA(&wc);
        return "AnalyserPageTestHost";
    }();
    // The host has no WS_VISIBLE style and is never shown here, so its controls are not visible on
    // screen even when their own style says so.
    HWND host = CreateWindowExA(0, name, "", WS_OVERLAPPEDWINDOW, 0, 0, 510, 330, nullptr, nullptr, nullptr, nullptr);
    ui_layout_startup();
    // The created handles are kept in the one global table, so only one host should exist at a
    // time.
    ui_create_table(host, g_instrument_page_controls, INSTRUMENT_PAGE_CONTROL_COUNT);
    return host;
}

// Destroying the host destroys its child controls as well. Their handles are then cleared so that
// a later lookup cannot return a dead window.
inline void destroy(HWND host) {
    DestroyWindow(host);
    for (WindowRecord& record : g_instrument_page_controls) record.hwnd = nullptr;
}

// Builds the message a control sends to its parent: id in the low word, notification code in the
// high word, the control's handle in lparam. It is sent, not posted, so the page has finished with
// it on return.
inline void command(HWND host, int id, int code = 0) {
    SendMessageA(host, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(ui_find_control(id)));
}

// BM_SETCHECK neither clears the other button nor tells the parent, so both are set here and the
// page does not react until it is next asked to show or read.
inline void set_mode(bool automatic) {
    SendMessageA(ui_find_control(ANALYSER_AUTO_DETECT), BM_SETCHECK, automatic ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageA(ui_find_control(ANALYSER_MANUAL), BM_SETCHECK, automatic ? BST_UNCHECKED : BST_CHECKED, 0);
}

// CB_SETCURSEL sends no selection notice to the page. An item of -1 clears the selection.
inline void select(int id, int item) {
    SendMessageA(ui_find_control(id), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

inline std::string text_of(int id) {
    char text[256] = {};
    GetWindowTextA(ui_find_control(id), text, sizeof text);
    return text;
}

}  // namespace analyser_page_host
