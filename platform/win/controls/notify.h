// WM_NOTIFY from a common control to the window that owns it.
#pragma once

#include "platform/win/controls_common.h"
#include "platform/win/system_class.h"

namespace platform::detail {

// Fills the header and sends the record to the control's parent (a popup's owner); the parent's answer.
inline LRESULT notify_parent(HWND control, NMHDR& header, UINT code) {
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header.code = code;
    const HWND parent = GetParent(control);
    if (!parent) return 0;
    return SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// The class procedure of a control whose widget answers its messages with message().
template <class Control>
LRESULT CALLBACK widget_procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* control = dynamic_cast<Control*>(window_widget(hwnd));
    if (!control) return DefWindowProcA(hwnd, msg, wp, lp);
    return control->message(msg, wp, lp);
}

} // namespace platform::detail
