// The window services that identification and discovery call: message boxes, the firmware
// dialog, the wait cursor, the COM-port combo box, the device list, and the selected test's
// phase count. Each goes through one replaceable entry, so the window layer can take over
// as it lands and tests can see what was asked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/winapi.h"

struct CommsUi {
    // icon: an MB_ICON* style, or 0 for a box without one.
    std::function<int(HWND owner, const std::string& text, const std::string& title, UINT icon)> message_box;
    // Dialog 169 "Out of date firmware"; analyser picks the analyser's minimum version.
    std::function<void(HWND owner, bool analyser, const std::string& version)> firmware_dialog;
    // An OK/Cancel question; true for OK.
    std::function<bool(HWND owner, const std::string& text, const std::string& title)> ok_cancel_box;
    std::function<void(bool on)> wait_cursor;
    // Sends WM_COMMAND with this id to a window and waits until it is handled.
    std::function<void(HWND window, int command)> send_command;
    // Sets the text of the control with this id wherever it is shown (nothing when it is not).
    std::function<void(int control_id, const std::string& text)> set_control_text;
    std::function<HWND()> main_window;
    std::function<void(HWND combo, const std::vector<std::string>& items)> combo_fill;
    std::function<std::vector<std::string>(HWND combo)> combo_items;
    std::function<void(HWND list)> list_clear;
    std::function<void(HWND list, const std::string& row)> list_append_row;
    // Phases the selected test needs: 3 three-phase kinds, 2 two-phase kinds, else 1.
    std::function<int()> phases_needed;
    // The instrument page's auto-detect choice: -1 auto-detect off (the record as set), 0 on
    // with no device row selected, 1 on with address set to the selected row's fifth column.
    std::function<int(std::string& address)> auto_detect_selection;
};

// The services over the real window layer: message boxes, the wait cursor, the COM-port combo
// box and the device list. The program installs them at start; tests keep the recording defaults.
CommsUi comms_window_ui();

// The services in use; set_comms_ui replaces them and returns the previous set.
CommsUi& comms_ui();
CommsUi set_comms_ui(CommsUi ui);

// The wait cursor through the services above, for a scope.
struct CommsWaitCursor {
    CommsWaitCursor() { comms_ui().wait_cursor(true); }
    ~CommsWaitCursor() { comms_ui().wait_cursor(false); }
    CommsWaitCursor(const CommsWaitCursor&) = delete;
    CommsWaitCursor& operator=(const CommsWaitCursor&) = delete;
};
