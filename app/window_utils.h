// Small stateless helpers shared by the windows, graphs and dialogs.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/winapi.h"

// A wait cursor for the length of a scope; restored on every way out, exceptions included.
struct CursorGuard {
    HCURSOR cursor = nullptr;
    HCURSOR previous = nullptr;
    bool active = false;

    explicit CursorGuard(bool apply = true, LPCSTR system_cursor = IDC_WAIT);
    ~CursorGuard();
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;
};

void cursor_guard_init(CursorGuard* guard, bool apply, LPCSTR system_cursor);
bool cursor_guard_apply(CursorGuard* guard);
bool cursor_guard_restore(CursorGuard* guard);
void cursor_guard_release(CursorGuard* guard);

// Rectangles and cells.
int rect_width(const RECT* rect);
int rect_height(const RECT* rect);
void draw_framed_cell(HDC dc, RECT* rect, int amount, bool inflate, HBRUSH brush);
void fill_rect_colour(HDC dc, int x, int y, int width, int height, COLORREF colour);
bool point_in_rect(int x, int y, int left, int top, int right, int bottom);

// Window placement.
void center_window_over(HWND window, HWND reference);
void center_window_on_monitor(HWND window, HWND reference);

// Edit controls and list views.
int edit_get_line(HWND edit, char* buffer, int size);
int listview_get_item_param(HWND list, int item);
int listview_append_row(HWND list, const char* text, LPARAM value, bool callback);
int listview_insert_row(HWND list, int index, const char* text, LPARAM value, bool callback);
const char* next_field(const char* position, char delimiter, char* buffer, int size, bool* at_end);
// Field `field` of a tab-separated row into out, cut to size as a list cuts a cell's text: what an
// owner-data list's owner answers when the list asks for a cell.
void copy_row_field(std::string_view row, int field, char* out, int size);
// The owner's answer to an owner-data list's notification: rows.row(i) gives row i's
// tab-separated texts, rows.prepare(first, last) makes those a paint is about to ask for, and
// rows.clear() lets go of them when the list is emptied.
template <typename Rows>
LRESULT owner_data_rows_notify(Rows& rows, LPARAM notification) {
    const auto* header = reinterpret_cast<const NMHDR*>(notification);
    switch (header->code) {
    case LVN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(notification);
        if ((info->item.mask & LVIF_TEXT) && info->item.iItem >= 0)
            copy_row_field(rows.row(static_cast<std::size_t>(info->item.iItem)), info->item.iSubItem,
                           info->item.pszText, info->item.cchTextMax);
        return 0;
    }
    case LVN_ODCACHEHINT: {
        const auto* hint = reinterpret_cast<const NMLVCACHEHINT*>(notification);
        if (hint->iFrom >= 0 && hint->iTo >= hint->iFrom)
            rows.prepare(static_cast<std::size_t>(hint->iFrom), static_cast<std::size_t>(hint->iTo));
        return 0;
    }
    case LVN_DELETEALLITEMS:
        rows.clear();
        return TRUE;  // no word of each row: the list holds none
    default: return 0;
    }
}

// The largest font (with the given description, or of the face at the given boldness) whose
// rendering of text is narrower than rect. The caller deletes it. A given description is left
// with the height of the returned font.
HFONT create_fitting_font(HDC dc, LOGFONTA* logfont, const char* text, const RECT* rect,
                          int extra_height, bool bold, const char* face);

// Line geometry.
void line_coefficients(double x1, double y1, double x2, double y2, double* slope, double* intercept);
double lerp(double a, double b, double t);
void line_x_at_y(double x1, double y1, double x2, double y2, double y, double* x_out, double* y_out);
void line_y_at_x(double x1, double y1, double x2, double y2, double x, double* x_out, double* y_out);
