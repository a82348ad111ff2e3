// What the basic control classes share: notifying the parent, asking it for colours, text
// conversion and the handling every control gives fonts and window text.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

#include "platform/win/controls_basic.h"
#include "platform/win/gdi.h"
#include "platform/win/system_class.h"

namespace platform::detail {

// The control's widget as its own class, or null.
template <class W>
W* control_widget(HWND hwnd) {
    return dynamic_cast<W*>(window_widget(hwnd));
}

inline QString from_ansi(LPCSTR text) {
    return text ? QString::fromLocal8Bit(text) : QString();
}

inline LONG control_style(HWND hwnd) {
    return GetWindowLongA(hwnd, GWL_STYLE);
}

// Copies text into a caller's buffer of size characters with its NUL; returns the length copied.
LRESULT copy_to_buffer(const QString& text, WPARAM size, LPARAM buffer);
// Copies text into a buffer the caller sized from a ..GETTEXTLEN answer; returns the length.
LRESULT copy_unbounded(const QString& text, LPARAM buffer);

// WM_COMMAND to the parent with the control's id and the notification code.
void notify_command(HWND control, int code);
// WM_NOTIFY to the parent; hdr's fields are filled in here.
LRESULT notify_parent(HWND control, NMHDR& hdr, UINT code);

// What the parent answered to a WM_CTLCOLOR* message.
struct ParentColours {
    QColor text;
    QColor background;        // SetBkColor
    std::optional<QColor> brush;  // the returned brush, when it is a solid one
};
ParentColours ask_parent_colours(HWND control, UINT msg);

// WM_SETFONT on a control: the widget shows the font and DefWindowProcA keeps the handle.
LRESULT set_control_font(HWND hwnd, QWidget* widget, WPARAM wparam, LPARAM lparam);

// The mark of the control that holds the keys: a dotted frame of every other pixel, as the
// desktop draws it round a button's face or a check box's caption.
void paint_focus_mark(QPainter& p, const QRect& frame, const QColor& colour);

// Draws the parent's owner-drawn picture of a control into image (ODT_BUTTON, ODT_STATIC).
void ask_owner_draw(HWND control, UINT type, UINT state, QImage& image);

} // namespace platform::detail
