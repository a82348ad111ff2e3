// Subclass procedures that draw group frames, panels and status strips for their controls, and
// pass hover and key input on to the control's owner.
#pragma once

#include <memory>

#include "app/window_records.h"
#include "platform/winapi.h"

// Sent once to a freshly subclassed control, lParam the address of its GroupFrame or ForwardRecord.
constexpr UINT MSG_REGISTER_SUBCLASS = 40032;

// Code of the WM_NOTIFY a hover-notifying control posts to its parent on every mouse move.
constexpr int NOTIFY_CONTROL_HOVER = -1249;

// Each frame and forwarding procedure keeps this many registrations.
constexpr int SUBCLASS_TABLE_SLOTS = 30;

LRESULT CALLBACK group_frame_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK group_frame_id_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK panel_frame_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK status_strip_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK hover_notify_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK key_forward_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK key_char_forward_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK groupbox_background_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK skip_create_proc(HWND, UINT, WPARAM, LPARAM);

// Replaces the window's procedure with skip_create_proc; the last installation's replaced
// procedure is the one kept.
void ui_subclass_skip_create(HWND window);

// Replaces the group box's procedure with groupbox_background_proc (no registration message).
void ui_subclass_groupbox_background(HWND group_box);

// Replaces a control's procedure with proc and sends it the registration record, whose
// previous_proc is filled in here. A null control does nothing.
void ui_subclass_register(HWND control, WNDPROC proc, GroupFrame& record);
void ui_subclass_register(HWND control, WNDPROC proc, ForwardRecord& record);

struct SubclassRegistrations;

// Sets every registration aside while it lives, leaving the tables empty, and puts them back when
// it goes: a test that registers controls of its own finds room whatever the process made before.
class SubclassRegistrationsSetAside {
public:
    SubclassRegistrationsSetAside();
    ~SubclassRegistrationsSetAside();
    SubclassRegistrationsSetAside(const SubclassRegistrationsSetAside&) = delete;
    SubclassRegistrationsSetAside& operator=(const SubclassRegistrationsSetAside&) = delete;

private:
    std::unique_ptr<SubclassRegistrations> kept_;
};
