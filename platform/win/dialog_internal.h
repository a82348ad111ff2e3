// What the dialog files share: the state each dialog keeps and the dialog keyboard.
// User-interface thread only.
#pragma once

#include "platform/win/dialogs.h"

class QEventLoop;

namespace platform::dialog {

// Control messages and styles the dialog manager sends and reads, as the control classes take them.
inline constexpr UINT bm_getcheck = 0x00F0;
inline constexpr UINT bm_setcheck = 0x00F1;
inline constexpr UINT bm_setstyle = 0x00F4;
inline constexpr UINT bm_click = 0x00F5;
inline constexpr UINT em_setsel = 0x00B1;
inline constexpr DWORD button_kind_mask = 0x000F;
inline constexpr DWORD bs_pushbutton = 0x0;
inline constexpr DWORD bs_defpushbutton = 0x1;
inline constexpr DWORD bs_radiobutton = 0x4;
inline constexpr DWORD bs_groupbox = 0x7;
inline constexpr DWORD bs_autoradiobutton = 0x9;

struct DialogState {
    HFONT font = nullptr;
    bool owns_font = false;
    SIZE base_units{};  // average character width and height of the dialog's font
    int default_id = 0;  // set by DM_SETDEFID; 0: the template's default push button
    HWND last_focus = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    QEventLoop* loop = nullptr;  // the modal loop while it runs
};

// Class names compare without regard to case.
bool names_class(const char* name, const char* class_name);
bool class_is(HWND hwnd, const char* class_name);

// The state of a dialog made by this layer, or null.
DialogState* find_dialog(HWND hwnd);

// The default push button's id (DM_GETDEFID), or 0.
int default_button_id(HWND dialog);

// Moves the focus to a control as the dialog manager does (an edit's text is selected).
void focus_control(HWND dialog, HWND control);

// Handles a navigation key (Tab, Enter, Escape, arrows) pressed in target, a window of the
// dialog. False when the key is not one of these or the control keeps it.
bool handle_dialog_key(HWND dialog, HWND target, UINT vk, bool shift);

// The next (or previous) control of current's group, among parent's controls, that can take the
// keys: labels and frames in the group are passed over. current itself when there is none.
HWND next_in_group_taking_keys(HWND parent, HWND current, bool previous);

// Lets modal dialogs see their navigation keys before Qt's own focus handling; installed once.
void install_modal_key_filter();

} // namespace platform::dialog
