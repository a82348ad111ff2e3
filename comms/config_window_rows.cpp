// Row utilities of the configuration pane: creating a page's labels and inputs and putting
// them in the pane's fixed row slots.
#include <cstdio>
#include <cstdlib>

#include "app/ui_fonts.h"
#include "comms/config_window.h"

namespace {

constexpr int kRowWidth = 115;
constexpr int kRowHeight = 21;
constexpr int kListDropHeight = 160;

constexpr ConfigRowPositions kPositions = {
    {{263, 32}, {263, 61}, {263, 90}, {263, 119}, {505, 32}, {505, 61}, {505, 90}, {505, 119},
     {755, 32}, {755, 61}, {755, 90}},
    {{386, 29}, {386, 58}, {386, 87}, {386, 116}, {629, 29}, {629, 58}, {629, 87}, {629, 116},
     {874, 29}, {874, 58}, {874, 87}},
};

ConfigVisibleRow g_visible[kConfigVisibleRows] = {};

void set_font(HWND window, HFONT font) {
    if (font) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

HWND add_spin(HWND input, int low, int high) {
    // The spin starts at the number its field already shows; read it before the buddy is set,
    // since setting it rewrites the field.
    char text[16] = {};
    GetWindowTextA(input, text, sizeof text);
    HWND spin = CreateWindowExA(0, "msctls_updown32", "",
                                WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT |
                                    UDS_NOTHOUSANDS,
                                0, 0, 0, 0, GetParent(input), nullptr, nullptr, nullptr);
    SendMessageA(spin, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
    SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(input), 0);
    SendMessageA(spin, UDM_SETPOS32, 0, static_cast<LPARAM>(std::atoi(text)));
    SetWindowTextA(input, text);
    return spin;
}

} // namespace

const ConfigRowPositions& config_row_positions() { return kPositions; }
ConfigVisibleRow* config_visible_rows() { return g_visible; }

void create_label_row(HWND parent, HWND* handles, int count, const UiTextTable& texts, int first_text, HFONT font) {
    for (int i = 0; i < count; ++i) {
        handles[i] = CreateWindowExA(0, "Static", texts[static_cast<std::size_t>(first_text + i)], WS_CHILD | SS_RIGHT,
                                     0, 0, kRowWidth, kRowHeight, parent, nullptr, nullptr, nullptr);
        set_font(handles[i], font);
    }
}

void create_input_row(HWND parent, HWND* handles, int count, int first_id, const int* kinds,
                      const ConfigListRange* lists, const UiTextTable& texts, int first_slot, HFONT font) {
    for (int i = 0; i < count; ++i) {
        const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(first_id + first_slot + i));
        HWND input = nullptr;
        if (kinds[i] == CONFIG_INPUT_LIST) {
            input = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0,
                                    kRowWidth, kListDropHeight, parent, id, nullptr, nullptr);
            for (int e = 0; e < lists[i].count; ++e)
                SendMessageA(input, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(texts[static_cast<std::size_t>(lists[i].first_text + e)]));
        } else {
            input = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
                                    kRowWidth, kRowHeight, parent, id, nullptr, nullptr);
        }
        set_font(input, font);
        handles[first_slot + i] = input;
    }
}

void place_field_pairs(int slot, HWND label, HWND input, const ConfigRowPositions& positions,
                       ConfigVisibleRow* visible, SIZE size, int visible_count, bool spin, int low, int high) {
    if (slot < 0) {
        for (int i = 0; i < visible_count; ++i) {
            if (visible[i].window) ShowWindow(visible[i].window, SW_HIDE);
            if (visible[i].spin) DestroyWindow(visible[i].spin);
            visible[i] = {};
        }
        return;
    }
    if (slot >= kConfigRowSlots) return;
    const int slots = visible_count / 2;
    if (label) {
        SetWindowPos(label, nullptr, positions.label[slot].x, positions.label[slot].y, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(label, SW_SHOW);
        visible[slot].window = label;
    }
    if (input) {
        RECT bounds{};
        GetWindowRect(input, &bounds);
        // A drop-down list keeps its drop height; everything else gets the row height.
        const int height = (bounds.bottom - bounds.top) > size.cy ? bounds.bottom - bounds.top : size.cy;
        SetWindowPos(input, nullptr, positions.input[slot].x, positions.input[slot].y, size.cx, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(input, SW_SHOW);
        ConfigVisibleRow& row = visible[slots + slot];
        if (row.spin) DestroyWindow(row.spin);
        row = {input, spin ? add_spin(input, low, high) : nullptr};
    }
}

void config_row_place(int slot, HWND label, HWND input) {
    place_field_pairs(slot, label, input, kPositions, g_visible, SIZE{kRowWidth, kRowHeight}, kConfigVisibleRows,
                      false, 0, 0);
}

void enable_row_like_parent(ConfigVisibleRow* visible, int count) {
    for (int i = 0; i < count; ++i) {
        if (!visible[i].window) continue;
        const BOOL enabled = IsWindowEnabled(GetParent(visible[i].window));
        EnableWindow(visible[i].window, enabled);
        if (visible[i].spin) EnableWindow(visible[i].spin, enabled);
    }
}

void set_window_text_fmt(HWND window, const char* value, const char* format) {
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    SetWindowTextA(window, text);
}
