// The dialog keyboard: tab stops, radio groups, the default button and Escape.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/win/dialog_internal.h"
#include "platform/win/system_class.h"
#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::dialog {
namespace {

DWORD style_of(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// The control's own flags: a dialog not yet shown still has its tab stops.
bool can_take_focus(HWND hwnd) {
    const DWORD style = style_of(hwnd);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The dialog's controls in tab order: children in creation order, and the controls of a child
// that holds controls of its own (WS_EX_CONTROLPARENT) in its place.
void collect_controls(HWND parent, std::vector<HWND>& out) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) collect_controls(c, out);
        else out.push_back(c);
    }
}

// The child of dialog that holds hwnd (hwnd itself for a direct child), or null.
HWND control_holding(HWND dialog, HWND hwnd) {
    while (hwnd && GetParent(hwnd) != dialog) {
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
        hwnd = GetParent(hwnd);
    }
    return hwnd;
}

bool is_radio(HWND control) {
    const DWORD kind = style_of(control) & button_kind_mask;
    return (kind == bs_radiobutton || kind == bs_autoradiobutton) && class_is(control, "Button");
}

// The group around controls[at], as indices [first, last]: from the last WS_GROUP control at or
// before it up to the control before the next one.
std::pair<size_t, size_t> group_around(const std::vector<HWND>& controls, size_t at) {
    size_t first = at;
    while (first > 0 && !(style_of(controls[first]) & WS_GROUP)) --first;
    size_t last = at;
    while (last + 1 < controls.size() && !(style_of(controls[last + 1]) & WS_GROUP)) ++last;
    return {first, last};
}

// The checked radio button of the group around controls[at] that can take the keys, or null.
HWND checked_radio_around(const std::vector<HWND>& controls, size_t at) {
    const auto [first, last] = group_around(controls, at);
    for (size_t i = first; i <= last; ++i) {
        const HWND c = controls[i];
        if (is_radio(c) && can_take_focus(c) && SendMessageA(c, bm_getcheck, 0, 0) == BST_CHECKED) return c;
    }
    return nullptr;
}

// Tab enters a radio group at its checked button, wherever the group's WS_TABSTOP lies, so a space
// there keeps the choice; a group with none checked keeps its own tab stops.
bool is_tab_stop(const std::vector<HWND>& controls, size_t i) {
    const HWND c = controls[i];
    if (!can_take_focus(c)) return false;
    if (is_radio(c))
        if (const HWND checked = checked_radio_around(controls, i)) return c == checked;
    return (style_of(c) & WS_TABSTOP) != 0;
}

// What keys a control keeps: its WM_GETDLGCODE answer, or what its class and style say.
UINT dialog_code(HWND control, UINT vk) {
    MSG probe{control, WM_KEYDOWN, vk, 0, 0, POINT{}};
    const auto code = static_cast<UINT>(SendMessageA(control, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(&probe)));
    if (code) return code;
    const DWORD style = style_of(control);
    if (class_is(control, "Button")) {
        switch (style & button_kind_mask) {
        case bs_groupbox: return DLGC_STATIC;
        case bs_pushbutton: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case bs_defpushbutton: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case bs_radiobutton:
        case bs_autoradiobutton: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        default: return DLGC_BUTTON;
        }
    }
    if (class_is(control, "Static")) return DLGC_STATIC;
    if (class_is(control, "Edit")) {
        constexpr DWORD es_multiline = 0x4, es_wantreturn = 0x1000;
        UINT edit_code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if ((style & es_multiline) && (style & es_wantreturn) && vk == VK_RETURN) edit_code |= DLGC_WANTMESSAGE;
        return edit_code;
    }
    if (class_is(control, "ComboBox") || class_is(control, "ListBox") || class_is(control, "SysListView32") ||
        class_is(control, "SysIPAddress32") || class_is(control, "msctls_updown32") || class_is(control, "ScrollBar"))
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    return 0;
}

void press_button(HWND dialog, int id) {
    const HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(button));
}

bool is_auto_radio(HWND control) {
    return class_is(control, "Button") && (style_of(control) & button_kind_mask) == bs_autoradiobutton;
}


// Qt key events of a modal dialog's windows reach the dialog keyboard before Qt moves the focus
// or clicks a button itself.
class ModalKeyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const HWND target = detail::widget_window(static_cast<QWidget*>(watched));
        if (!target) return false;
        const HWND dialog = GetAncestor(target, GA_ROOT);
        DialogState* state = find_dialog(dialog);
        if (!state || !state->loop) return false;
        const auto* ke = static_cast<QKeyEvent*>(e);
        const UINT vk = virtual_key_of(ke->key());
        if (!vk) return false;
        // The key goes no further, so the window learns here that the keyboard is in use.
        detail::keyboard_used_in(static_cast<QWidget*>(watched));
        return handle_dialog_key(dialog, target, vk, (ke->modifiers() & Qt::ShiftModifier) || ke->key() == Qt::Key_Backtab);
    }

private:
    static UINT virtual_key_of(int key) {
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        default: return 0;
        }
    }
};

} // namespace

// The arrows pass over the labels and frames in a group: they never take the keys, and a radio
// group often holds the label of the row after it or the frame round the next group.
HWND next_in_group_taking_keys(HWND dialog, HWND current, bool previous) {
    HWND next = GetNextDlgGroupItem(dialog, current, previous ? TRUE : FALSE);
    const HWND first_passed = next;
    while (next && next != current && (dialog_code(next, 0) & DLGC_STATIC)) {
        next = GetNextDlgGroupItem(dialog, next, previous ? TRUE : FALSE);
        if (next == first_passed) return current;  // the group holds nothing else that takes keys
    }
    return next;
}

bool names_class(const char* name, const char* class_name) {
    return name && QString::fromLatin1(name).compare(QLatin1String(class_name), Qt::CaseInsensitive) == 0;
}

bool class_is(HWND hwnd, const char* class_name) {
    char name[64];
    return GetClassNameA(hwnd, name, sizeof name) > 0 && names_class(name, class_name);
}

void focus_control(HWND dialog, HWND control) {
    if (class_is(control, "Edit")) SendMessageA(control, em_setsel, 0, -1);
    SetFocus(control);
    if (DialogState* state = find_dialog(dialog)) state->last_focus = control;
}

bool handle_dialog_key(HWND dialog, HWND target, UINT vk, bool shift) {
    const HWND focus = GetFocus();
    const HWND current = control_holding(dialog, IsChild(dialog, focus) ? focus : target);
    const UINT code = current ? dialog_code(current, vk) : 0;
    if (code & DLGC_WANTMESSAGE) return false;
    switch (vk) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB) return false;
        if (const HWND next = GetNextDlgTabItem(dialog, current, shift ? TRUE : FALSE)) focus_control(dialog, next);
        return true;
    }
    case VK_RETURN: {
        int id = 0;
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) id = GetDlgCtrlID(current);
        if (!id) id = default_button_id(dialog);
        press_button(dialog, id ? id : IDOK);
        return true;
    }
    case VK_ESCAPE: press_button(dialog, IDCANCEL); return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        if (!current || (code & DLGC_WANTARROWS)) return false;
        const HWND next = next_in_group_taking_keys(dialog, current, vk == VK_LEFT || vk == VK_UP);
        if (!next || next == current) return true;
        focus_control(dialog, next);
        if (is_auto_radio(next)) SendMessageA(next, bm_click, 0, 0);
        return true;
    }
    default: return false;
    }
}

void install_modal_key_filter() {
    static ModalKeyFilter* filter = nullptr;
    if (filter) return;
    filter = new ModalKeyFilter;
    qApp->installEventFilter(filter);
}

} // namespace platform::dialog

using namespace platform;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    return ui_thread::call([&]() -> HWND {
        std::vector<HWND> controls;
        dialog::collect_controls(dialog, controls);
        if (controls.empty()) return nullptr;
        const auto n = static_cast<long>(controls.size());
        long start = -1;
        for (long i = 0; i < n; ++i)
            if (controls[static_cast<size_t>(i)] == control) start = i;
        if (start < 0) start = previous ? 0 : n - 1;
        for (long step = 1; step <= n; ++step) {
            const auto i = static_cast<size_t>(((previous ? start - step : start + step) % n + n) % n);
            if (dialog::is_tab_stop(controls, i)) return controls[i];
        }
        return control;
    });
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    return ui_thread::call([&]() -> HWND {
        std::vector<HWND> controls;
        dialog::collect_controls(dialog, controls);
        const auto found = std::find(controls.begin(), controls.end(), control);
        if (found == controls.end()) return nullptr;
        const auto at = static_cast<long>(found - controls.begin());
        const auto [first, last] = dialog::group_around(controls, static_cast<size_t>(at));
        const auto size = static_cast<long>(last - first + 1);
        for (long step = 1; step < size; ++step) {
            const long offset = ((at - static_cast<long>(first) + (previous ? -step : step)) % size + size) % size;
            const HWND c = controls[first + static_cast<size_t>(offset)];
            if (dialog::can_take_focus(c)) return c;
        }
        return control;
    });
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!dialog || !msg) return FALSE;
    return ui_thread::call([&]() -> BOOL {
        if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
        const UINT vk = static_cast<UINT>(msg->wParam);
        if (msg->message == WM_KEYDOWN &&
            dialog::handle_dialog_key(dialog, msg->hwnd, vk, (GetKeyState(VK_SHIFT) & 0x8000) != 0))
            return TRUE;
        // The characters of keys the dialog took are not typed into the control.
        if (msg->message == WM_CHAR && (vk == '\t' || vk == '\r' || vk == 0x1B)) {
            const HWND control = dialog::control_holding(dialog, msg->hwnd);
            const UINT key = vk == '\t' ? VK_TAB : vk == '\r' ? VK_RETURN : VK_ESCAPE;
            const UINT code = control ? dialog::dialog_code(control, key) : 0;
            const UINT kept = key == VK_TAB ? (DLGC_WANTTAB | DLGC_WANTMESSAGE) : DLGC_WANTMESSAGE;
            if (!(code & kept)) return TRUE;
        }
        TranslateMessage(msg);
        DispatchMessageA(msg);
        return TRUE;
    });
}
