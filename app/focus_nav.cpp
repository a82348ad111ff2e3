// Focus movers for the plain (non-dialog) windows and the hit tests of the windows with hints.
#include "app/focus_nav.h"

#include <functional>
#include <vector>
#include <strings.h>

#include "app/window_records.h"
#include "app/window_utils.h"

#ifndef EM_SETSEL
#define EM_SETSEL 0x00B1
#endif

namespace {

using ControlAt = std::function<HWND(int)>;

bool takes_focus(HWND control) {
    if (!control) return false;
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE));
    return (style & WS_TABSTOP) && IsWindowVisible(control) && IsWindowEnabled(control);
}

bool is_class(HWND control, const char* name) {
    char buffer[64] = {};
    GetClassNameA(control, buffer, sizeof buffer);
    return strcasecmp(buffer, name) == 0;
}

bool is_radio(HWND control) {
    const auto kind = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE)) & BS_TYPEMASK;
    return (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) && is_class(control, "Button");
}

bool starts_group(HWND control) {
    return control && (GetWindowLongPtrA(control, GWL_STYLE) & WS_GROUP);
}

// The checked radio button, able to take the keys, of the group (from the WS_GROUP control at or
// before i up to the next one) that holds control i; null when there is none.
HWND checked_radio_of_group(const ControlAt& control_at, int n, int i) {
    int first = i;
    while (first > 0 && !starts_group(control_at(first))) --first;
    for (int j = first; j < n && (j == first || !starts_group(control_at(j))); ++j) {
        const HWND c = control_at(j);
        if (c && is_radio(c) && IsWindowVisible(c) && IsWindowEnabled(c) &&
            SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return c;
    }
    return nullptr;
}

// Tab enters a radio group at its checked button, as in the dialogs, so a space there keeps the
// choice; a group with none checked keeps its own tab stops.
bool takes_tab(const ControlAt& control_at, int n, int i) {
    const HWND control = control_at(i);
    if (control && is_radio(control) && IsWindowVisible(control) && IsWindowEnabled(control))
        if (const HWND checked = checked_radio_of_group(control_at, n, i)) return control == checked;
    return takes_focus(control);
}

void give_focus(HWND control) {
    SetFocus(control);
    if (is_class(control, "Edit"))
        SendMessageA(control, EM_SETSEL, 0, static_cast<LPARAM>(GetWindowTextLengthA(control)));
}

void focus_next(const ControlAt& control_at, int n, bool backwards) {
    const HWND focused = GetFocus();
    int s = n;
    for (int i = 0; i < n; ++i)
        if (focused && control_at(i) == focused) {
            s = i;
            break;
        }
    // Candidates in walking order; with no focused control, forwards stops short of the last one.
    std::vector<int> order;
    if (!backwards) {
        for (int i = s + 1; i < n; ++i) order.push_back(i);
        const int wrap_end = s == n ? n - 1 : s;
        for (int i = 0; i < wrap_end; ++i) order.push_back(i);
    } else if (s == n) {
        for (int i = n - 1; i >= 0; --i) order.push_back(i);
    } else {
        for (int i = s - 1; i >= 0; --i) order.push_back(i);
        for (int i = n - 1; i > s; --i) order.push_back(i);
    }
    for (const int i : order) {
        if (takes_tab(control_at, n, i)) {
            give_focus(control_at(i));
            return;
        }
    }
}

void focus_next_in_table(WindowRecord* table, int count, bool backwards) {
    focus_next([table](int i) { return table[i].hwnd; }, count, backwards);
}

struct WizardPage {
    int first_id;
    int count;
};

// Every id from the page's first to its last: the Test Setup and AC-source pages have gaps in
// their ids, and counting their records instead left the last lists out of reach of Tab.
constexpr WizardPage kWizardPages[] = {
    {17100, 13},   // Welcome
    {17800, 30},   // Equipment Under Test
    {17400, 149},  // Test Setup, 17400 to 17548
    {17300, 24},   // AC source, 17300 to 17323
    {17200, 20},   // instrument
};

bool record_holds(const WindowRecord& record, int x, int y) {
    const RecordRect& r = record.current;
    return x > r.x && x < r.x + r.width && y > r.y && y < r.y + r.height;
}

// Group boxes, check and radio buttons and default push buttons can have controls on them.
bool may_hold_controls(const WindowRecord& record) {
    return record.class_name && strcasecmp(record.class_name, "Button") == 0 && (record.style & 0x7) != 0;
}

int hit_test(LPARAM point, std::span<const HitCell> cells, const WindowRecord* table, int count) {
    const int x = static_cast<short>(LOWORD(point));
    const int y = static_cast<short>(HIWORD(point));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const RECT& r = cells[i].rect;
        if (cells[i].active && point_in_rect(x, y, r.left, r.top, r.right, r.bottom))
            return -static_cast<int>(i + 1);
    }
    int result = 0;
    for (int i = 0; i < count; ++i) {
        const WindowRecord& record = table[i];
        if (!record.hwnd || !IsWindowVisible(record.hwnd) || !record_holds(record, x, y)) continue;
        result = record.id;
        if (!may_hold_controls(record)) break;
    }
    return result;
}

} // namespace

void ui_focus_next_wizard(int page, bool backwards) {
    if (page < 0 || page >= static_cast<int>(std::size(kWizardPages))) return;
    const WizardPage& p = kWizardPages[page];
    focus_next([&p](int i) { return ui_find_control(p.first_id + i); }, p.count, backwards);
}

void ui_focus_next_dips(bool backwards) {
    focus_next_in_table(g_dips_controls, DIPS_CONTROL_COUNT, backwards);
}

void ui_focus_next_dcdips(bool backwards) {
    focus_next_in_table(g_dcdips_controls, DCDIPS_CONTROL_COUNT, backwards);
}

void ui_focus_next_ih(bool backwards) {
    focus_next_in_table(g_ih_controls, IH_CONTROL_COUNT, backwards);
}

void ui_focus_next_dc_ripple(bool backwards) {
    focus_next_in_table(g_dcripple_controls, DCRIPPLE_CONTROL_COUNT, backwards);
}

void ui_focus_next_vfluct(bool backwards) {
    focus_next_in_table(g_vfluct_controls, VFLUCT_CONTROL_COUNT, backwards);
}

void ui_focus_next_fvar(bool backwards) {
    focus_next_in_table(g_fvar_controls, FVAR_CONTROL_COUNT, backwards);
}

int ui_hit_test_inrush(LPARAM point, std::span<const HitCell> cells) {
    return hit_test(point, cells, g_inrush_controls, INRUSH_CONTROL_COUNT);
}

int ui_hit_test_waveform(LPARAM point) {
    return hit_test(point, {}, g_waveform_controls, WAVEFORM_CONTROL_COUNT);
}

int ui_hit_test_wizard_test(LPARAM point) {
    return hit_test(point, {}, g_wizard_test_controls, WIZARD_TEST_CONTROL_COUNT);
}

int ui_hit_test_test_flicker(LPARAM point, std::span<const HitCell> cells) {
    return hit_test(point, cells, g_test_flicker_group_controls, TEST_FLICKER_GROUP_CONTROL_COUNT);
}

int ui_hit_test_test_harmonics(LPARAM point, std::span<const HitCell> cells) {
    return hit_test(point, cells, g_test_harm_group_controls, TEST_HARM_GROUP_CONTROL_COUNT);
}
