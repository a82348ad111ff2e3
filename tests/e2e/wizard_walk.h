// The engineer's hands on the real wizard: clicks, typing and list choices delivered as the
// controls deliver them, a driver for the modal dialogs a click opens, and renderings of the
// whole wizard window.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/startup.h"
#include "app/window_records.h"
#include "comms/comms.h"
#include "comms/comms_ui.h"
#include "comms/source_settings.h"
#include "comms/source_setup.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "tests/wizard/wizard_fixture.h"
#include "wizard/wizard.h"

namespace wizard_walk {

inline HWND control(int id) {
    return ui_find_control(id);
}

// A click as the mouse gives it: nothing happens on a hidden or disabled button.
inline void click(int id) {
    ASSERT_NE(control(id), nullptr) << id;
    SendMessageA(control(id), BM_CLICK, 0, 0);
}

// Typing over whatever the edit held.
inline void type(int id, const std::string& text) {
    HWND edit = control(id);
    ASSERT_NE(edit, nullptr) << id;
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

inline std::string text_of(int id) {
    char text[512] = {};
    GetWindowTextA(control(id), text, sizeof text);
    return text;
}

// A drop-down choice: the list tells its parent the selection ended with OK.
inline void choose(int id, int item) {
    HWND list = control(id);
    ASSERT_NE(list, nullptr) << id;
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
}

inline void choose_row(int list_id, int row) {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(control(list_id), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

inline std::string list_cell(int list_id, int row, int column) {
    char text[128] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(control(list_id), LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

inline bool on_screen(int id) {
    return control(id) && IsWindowVisible(control(id));
}

inline bool usable(int id) {
    return on_screen(id) && IsWindowEnabled(control(id));
}

// Answers the next modal dialog that holds the marker control: fill it, then click the button.
// Posted before the click that opens the dialog, so the dialog's own loop delivers it. A dialog
// the click does not end is cancelled and not counted as answered.
class ModalDriver {
public:
    using Fill = std::function<void(HWND dialog)>;

    ModalDriver() {
        static const char* const kClass = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = proc;
            wc.lpszClassName = "WizardWalkModalDriver";
            RegisterClassExA(&wc);
            return "WizardWalkModalDriver";
        }();
        window_ = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ModalDriver() { DestroyWindow(window_); }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    void expect(int marker, Fill fill, WPARAM button) {
        marker_ = marker;
        fill_ = std::move(fill);
        button_ = button;
        answered_ = 0;
        PostMessageA(window_, kDrive, 0, 0);
    }
    int answered() const { return answered_; }

private:
    static constexpr UINT kDrive = WM_APP + 41;
    static constexpr WPARAM kTries = 1000;

    static HWND find_dialog(int marker) {
        HWND active = GetActiveWindow();
        if (active && GetDlgItem(active, marker)) return active;
        HWND focus = GetFocus();
        HWND parent = focus ? GetParent(focus) : nullptr;
        return parent && GetDlgItem(parent, marker) ? parent : nullptr;
    }

    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message != kDrive) return DefWindowProcA(hwnd, message, wparam, lparam);
        auto* self = reinterpret_cast<ModalDriver*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (HWND dialog = find_dialog(self->marker_)) {
            if (self->fill_) self->fill_(dialog);
            SendMessageA(GetDlgItem(dialog, static_cast<int>(self->button_)), BM_CLICK, 0, 0);
            // An ended dialog is hidden at once; one still shown did not take the click.
            if (IsWindowVisible(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            else ++self->answered_;
        } else if (wparam < kTries) {
            // Only a modal loop delivers this; until the dialog is up, look again shortly.
            Sleep(5);
            PostMessageA(hwnd, kDrive, wparam + 1, 0);
        }
        return 0;
    }

    HWND window_ = nullptr;
    int marker_ = 0;
    Fill fill_;
    WPARAM button_ = IDOK;
    int answered_ = 0;
};

// The real wizard as the program's entry leaves it for devices: links through the program's
// windows, short pauses for the devices and LAN time-outs, nothing connected. The links are
// closed and all is put back when the test ends.
class DevicesFixture : public wizard_test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        saved_ui_ = set_comms_ui(comms_window_ui());
        saved_pause_ = g_device_pause;
        g_device_pause = short_pause;
        g_lan_timeout_ms = kLanTimeoutMs;
        g_source_link = ConnectionRecord{};
        g_analyser_link = ConnectionRecord{};
        g_source_settings = SourceSettings{};
    }

    void TearDown() override {
        comms_open_close(LINK_CLOSE, &g_source_link);
        comms_open_close(LINK_CLOSE, &g_analyser_link);
        g_source_link = ConnectionRecord{};
        g_analyser_link = ConnectionRecord{};
        g_device_pause = saved_pause_;
        g_lan_timeout_ms = kProgramLanTimeoutMs;
        set_comms_ui(saved_ui_);
        WizardFixture::TearDown();
    }

private:
    static constexpr int kLanTimeoutMs = 500;
    static constexpr int kProgramLanTimeoutMs = 5000;
    static void short_pause(unsigned ms, bool) { Sleep(ms / 10); }

    CommsUi saved_ui_;
    DevicePauseFn saved_pause_ = nullptr;
};

// The whole wizard window as a PNG under the test's working folder (the build tree).
inline void render_dialog(HWND window, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::current_path() / "wizard_walk";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::render_window_png(window, (folder / (name + ".png")).string())) << name;
}

inline void render(const std::string& name) {
    render_dialog(g_wizard_window, name);
}

} // namespace wizard_walk
