// The AC-source page's controls on a window of their own, made for each test as the wizard makes
// them, with the steps the page asks for and the message boxes it shows recorded.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/ui_fonts.h"
#include "app/window_records.h"
#include "comms/source_page.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "wizard/wizard.h"

namespace source_page_window {

inline std::vector<int>& steps() {
    static std::vector<int> seen;
    return seen;
}

inline void record_step(int step) {
    steps().push_back(step);
}

// The page's controls on a window of their own, made for one test as the wizard makes its page
// and filled as on the first entry of the step; its procedure is the page's own, as the wizard
// hands messages on. While it lives the page's records and the step hook are the test's; the
// program's (the wizard's own page, when a test before made it) come back when it goes.
class PageWindow {
public:
    PageWindow() {
        std::copy(std::begin(g_source_page_controls), std::end(g_source_page_controls), saved_records_);
        saved_set_step_ = g_source_page_set_step;
        static const char* area_class = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = source_page_proc;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
            wc.lpszClassName = "SourcePageTestArea";
            RegisterClassExA(&wc);
            return "SourcePageTestArea";
        }();
        window_ = CreateWindowExA(0, area_class, "Connect to AC Source", WS_OVERLAPPEDWINDOW, 0, 0, 520, 340, nullptr,
                                  nullptr, nullptr, nullptr);
        ui_init_table_rects(g_source_page_controls, SOURCE_PAGE_CONTROL_COUNT);
        ui_create_table(window_, g_source_page_controls, SOURCE_PAGE_CONTROL_COUNT);
        ui_show_table(g_source_page_controls, SOURCE_PAGE_CONTROL_COUNT);
        ui_create_fonts(window_);
        ShowWindow(window_, SW_SHOW);
        g_source_page_set_step = record_step;
        source_panel_fill();
        shown() = this;
    }
    ~PageWindow() {
        if (shown() == this) shown() = nullptr;
        DestroyWindow(window_);
        std::copy(std::begin(saved_records_), std::end(saved_records_), g_source_page_controls);
        g_source_page_set_step = saved_set_step_;
    }
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    HWND window() const { return window_; }
    // The page made last and still alive.
    static PageWindow*& shown() {
        static PageWindow* page = nullptr;
        return page;
    }

private:
    HWND window_ = nullptr;
    WindowRecord saved_records_[SOURCE_PAGE_CONTROL_COUNT];
    void (*saved_set_step_)(int) = nullptr;
};

// The page of the test that runs.
inline HWND page() {
    return PageWindow::shown() ? PageWindow::shown()->window() : nullptr;
}

inline HWND control(int id) {
    page();
    return ui_find_control(id);
}

inline void press(int id, int code = BN_CLICKED) {
    SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control(id)));
}

inline void choose_supply(bool ac_source) {
    SendMessageA(control(SOURCE_PAGE_OTHER), BM_SETCHECK, ac_source ? BST_UNCHECKED : BST_CHECKED, 0);
    SendMessageA(control(SOURCE_PAGE_AC_SOURCE), BM_SETCHECK, ac_source ? BST_CHECKED : BST_UNCHECKED, 0);
}

inline void select(int id, int item) {
    SendMessageA(control(id), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

inline int selected(int id) {
    return static_cast<int>(SendMessageA(control(id), CB_GETCURSEL, 0, 0));
}

inline std::string text_of(int id) {
    char text[256] = {};
    GetWindowTextA(control(id), text, sizeof text);
    return text;
}

inline bool visible(int id) {
    return IsWindowVisible(control(id)) != FALSE;
}

inline bool enabled(int id) {
    return IsWindowEnabled(control(id)) != FALSE;
}

inline bool checked(int id) {
    return SendMessageA(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Records every message box as "title|text" and answers OK.
class BoxRecorder {
public:
    BoxRecorder() {
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + "|" + request.text);
            return IDOK;
        });
    }
    ~BoxRecorder() { platform::set_message_box_handler({}); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<std::string> boxes;
};

} // namespace source_page_window
