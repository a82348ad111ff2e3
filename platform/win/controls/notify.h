// WM_NOTIFY from a common control to the window that owns it.
#pragma once

#include "platform/win/controls_common.h"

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

} // namespace platform::detail
