// Small stateless helpers shared by the windows, graphs and dialogs.
#include "app/window_utils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Swaps the cursor for the length of a scope, draws cells, centres windows, fills list rows from
// tab-separated text, fits fonts to a width and computes points on lines. Nothing is remembered
// between calls; results go into the caller's structures. CursorGuard's constructor and destructor
// run through the same free functions as manual use, and its active flag keeps applying and
// restoring paired. List rows go through next_field one column at a time, while copy_row_field
// picks a single column directly.
constexpr const char* kDefaultFittingFace = "Microsoft Sans Serif";
constexpr int kFieldBufferSize = 2048;
constexpr int kMaxRowFields = 60;  // the item text and 59 sub-items

// A negative amount grows the rectangle, which draw_framed_cell uses to inflate.
void shrink(RECT* rect, int amount) {
    rect->left += amount;
    rect->top += amount;
    rect->right -= amount;
    rect->bottom -= amount;
}

} // namespace

// ---- Wait cursor

CursorGuard::CursorGuard(bool apply, LPCSTR system_cursor) {
    cursor_guard_init(this, apply, system_cursor);
}

CursorGuard::~CursorGuard() {
    cursor_guard_release(this);
}

// active must be cleared before cursor_guard_apply, which does nothing on a guard that is already
// active.
void cursor_guard_init(CursorGuard* guard, bool apply, LPCSTR system_cursor) {
    guard->previous = nullptr;
    guard->active = false;
    guard->cursor = LoadCursorA(nullptr, system_cursor);
    if (apply) cursor_guard_apply(guard);
}

// Refusing a second apply keeps previous from being overwritten with the guard's own cursor, which
// would lose the one to restore.
bool cursor_guard_apply(CursorGuard* guard) {
    if (guard->active) return false;
    guard->previous = SetCursor(guard->cursor);
    guard->active = true;
    return true;
}

bool cursor_guard_restore(CursorGuard* guard) {
    if (!guard->active) return false;
    SetCursor(guard->previous);
    guard->active = false;
    return true;
}

// Does nothing after an earlier cursor_guard_restore, so restoring early and then leaving the
// scope is fine. The cursor is a shared system one and needs no destroying.
void cursor_guard_release(CursorGuard* guard) {
    cursor_guard_restore(guard);
}

// ---- Rectangles and cells

int rect_width(const RECT* rect) { return std::abs(rect->right - rect->left); }
// The absolute value gives a positive size even when the edges are swapped.
int rect_height(const RECT* rect) { return std::abs(rect->bottom - rect->top); }

// Changes the caller's rectangle: it ends on the innermost frame, 4 inside the outermost. Edges 0
// and 100 become 4 and 96; inflating by 4 first brings them back to 0 and 100.
void draw_framed_cell(HDC dc, RECT* rect, int amount, bool inflate, HBRUSH brush) {
    if (inflate) shrink(rect, -amount);
    if (brush) FillRect(dc, rect, brush);
    // A sunken look: dark outside, light in the middle, darkest innermost.
    const int frames[] = {GRAY_BRUSH, LTGRAY_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH};
    for (int i = 0; i < 5; ++i) {
        FrameRect(dc, rect, static_cast<HBRUSH>(GetStockObject(frames[i])));
        // The last frame is not followed by a shrink, so rect still names the frame just drawn.
        if (i < 4) shrink(rect, 1);
    }
}

void fill_rect_colour(HDC dc, int x, int y, int width, int height, COLORREF colour) {
    // An opaque empty text fills with the background colour, which the DC keeps afterwards.
    SetBkColor(dc, colour);
    RECT area{x, y, x + width, y + height};
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &area, "", 0, nullptr);
}

// All four edges are outside: with left 0 and right 10, x matches from 1 to 9.
bool point_in_rect(int x, int y, int left, int top, int right, int bottom) {
    return left < x && x < right && top < y && y < bottom;
}

// ---- Window placement

void center_window_over(HWND window, HWND reference) {
    RECT own{};
    if (!GetWindowRect(window, &own)) return;
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    const int screen_cx = GetSystemMetrics(SM_CXSCREEN);
    const int screen_cy = GetSystemMetrics(SM_CYSCREEN);
    int x = 0;
    int y = 0;
    RECT ref{};
    if (reference && GetWindowRect(reference, &ref)) {
        // Half the size difference is the offset: a reference from 100 to 900 and a width of 400
        // give 100 + 400 / 2 = 300.
        x = ref.left + ((ref.right - ref.left) - width) / 2;
        y = ref.top + ((ref.bottom - ref.top) - height) / 2;
        // Keep it on the screen; the right edge wins for a window wider than the screen.
        if (x < 0) x = 0;
        if (x + width > screen_cx) x = screen_cx - width;
        if (y < 0) y = 0;
        if (y + height > screen_cy) y = screen_cy - height;
    } else {
        // Without a usable reference, x is rounded to the nearest multiple of 8: screen 1920 and
        // width 805 give 557, plus 4 is 561, masked to 560.
        x = ((screen_cx - width) / 2 + 4) & ~7;
        y = (screen_cy - height) / 2;
    }
    MoveWindow(window, x, y, width, height, FALSE);
}

// Unlike center_window_over, this works in the coordinates of the chosen monitor, whose left and
// top may be other than 0. It uses the full monitor area, taskbar included, and moves the window
// without resizing, reordering or activating it.
void center_window_on_monitor(HWND window, HWND reference) {
    RECT own{};
    if (!GetWindowRect(window, &own)) return;
    HMONITOR monitor = reference ? MonitorFromWindow(reference, MONITOR_DEFAULTTONEAREST)
                                 : MonitorFromRect(&own, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info)) return;
    const RECT& m = info.rcMonitor;
    const int x = m.left + ((m.right - m.left) - (own.right - own.left)) / 2;
    const int y = m.top + ((m.bottom - m.top) - (own.bottom - own.top)) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Edit controls and list views

int edit_get_line(HWND edit, char* buffer, int size) {
    if (size <= 0) return 0;
    std::memset(buffer, 0, size);
    if (size < 2) return 0;  // no room for the request's length word and a character
    // The request carries its maximum length in the buffer's first word.
    const WORD max_chars = static_cast<WORD>(size - 1 > 0xFFFF ? 0xFFFF : size - 1);
    std::memcpy(buffer, &max_chars, sizeof max_chars);
    LRESULT read = SendMessageA(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer));
    if (read <= 0) {
        // The length word is still in the buffer when nothing was read, so it is cleared to leave
        // an empty text.
        std::memset(buffer, 0, size);
        return 0;
    }
    if (read > max_chars) read = max_chars;
    // EM_GETLINE does not terminate the text. With size 10 at most 9 characters arrive, which
    // leaves index 9 for the terminator.
    buffer[read] = '\0';
    return static_cast<int>(read);
}

// A negative item means the first selected row. The result is -1 when nothing is selected or the
// query fails, so rows should not store -1 as their value.
int listview_get_item_param(HWND list, int item) {
    if (item < 0) {
        item = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                             MAKELPARAM(LVNI_SELECTED, 0)));
        if (item < 0) return -1;
    }
    LVITEMA query{};
    query.mask = LVIF_PARAM;
    query.iItem = item;
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query))) return -1;
    return static_cast<int>(query.lParam);
}

int listview_append_row(HWND list, const char* text, LPARAM value, bool callback) {
    return listview_insert_row(list, -1, text, value, callback);
}

// Returns the position of the delimiter that ended the field, and the next call skips it. "A\tB"
// gives "A", then "B", and the third call sets at_end. In "A\t\tB" the second call stops at once
// and gives an empty field. at_end is never cleared here, so the caller must start it as false.
const char* next_field(const char* position, char delimiter, char* buffer, int size, bool* at_end) {
    std::memset(buffer, 0, size);
    if (*position == delimiter) ++position;
    if (*position == '\0') {
        *at_end = true;
        return position;
    }
    int copied = 0;
    while (*position != '\0' && *position != delimiter && copied < size - 1)
        buffer[copied++] = *position++;
    // The rest of an over-long field is dropped, so later fields keep their columns.
    while (*position != '\0' && *position != delimiter) ++position;
    return position;
}

// Fields count from 0, and a missing one gives an empty text. In "a\tbb\tc", field 1 starts at 2
// and ends at 4, so 2 characters are copied, or fewer if size is smaller.
void copy_row_field(std::string_view row, int field, char* out, int size) {
    if (!out || size <= 0) return;
    std::size_t start = 0;
    for (int f = 0; f < field && start != std::string_view::npos; ++f) {
        start = row.find('\t', start);
        if (start != std::string_view::npos) ++start;
    }
    std::size_t n = 0;
    if (start != std::string_view::npos) {
        const std::size_t end = row.find('\t', start);
        n = std::min((end == std::string_view::npos ? row.size() : end) - start, static_cast<std::size_t>(size) - 1);
        std::memcpy(out, row.data() + start, n);
    }
    out[n] = '\0';
}

int listview_insert_row(HWND list, int index, const char* text, LPARAM value, bool callback) {
    // Inserting at the current item count appends the row.
    if (index < 0) index = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    char field[kFieldBufferSize];
    const char* position = text;
    bool at_end = false;
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.lParam = value;
    if (!text) {
        field[0] = '\0';
        item.pszText = field;
    } else if (callback) {
        // The list asks its parent for the text whenever it draws, so no column text is stored.
        item.pszText = LPSTR_TEXTCALLBACKA;
    } else {
        position = next_field(position, '\t', field, sizeof field, &at_end);
        item.pszText = field;
    }
    const int inserted =
        static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    // A null text leaves a row with an empty first column that still carries value.
    if (inserted < 0 || !text || callback) return inserted;

    for (int sub_item = 1; sub_item < kMaxRowFields && !at_end; ++sub_item) {
        position = next_field(position, '\t', field, sizeof field, &at_end);
        if (at_end) break;
        LVITEMA cell{};
        cell.iSubItem = sub_item;
        cell.pszText = field;
        // Uses the index the list returned, since a sorted list may place the row elsewhere than
        // requested.
        SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(inserted),
                     reinterpret_cast<LPARAM>(&cell));
    }
    return inserted;
}

// ---- Fonts

namespace {

// With a logfont, bold and face are ignored and the height is written back into it. The minus sign
// asks for character height instead of cell height.
HFONT make_trial_font(LOGFONTA* logfont, int height, bool bold, const char* face) {
    if (logfont) {
        logfont->lfHeight = -height;
        return CreateFontIndirectA(logfont);
    }
    LOGFONTA lf{};
    lf.lfHeight = -height;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

int measured_width(HDC dc, HFONT font, const char* text) {
    HGDIOBJ previous = SelectObject(dc, font);
    RECT extent{0, 0, 0, 0};
    DrawTextA(dc, text, -1, &extent, DT_CALCRECT | DT_CENTER);
    // The old font must be selected again before the caller deletes the trial font.
    SelectObject(dc, previous);
    return extent.right - extent.left;
}

} // namespace

// Tries heights downwards in steps of 1 until the text is narrower than rect; only width is
// tested. For a target of 100 and widths 104, 100 and 95 at heights 20, 19 and 18, it settles on
// 18, because equal width does not count. The caller owns the returned font.
HFONT create_fitting_font(HDC dc, LOGFONTA* logfont, const char* text, const RECT* rect,
                          int extra_height, bool bold, const char* face) {
    if (!face) face = kDefaultFittingFace;
    const int target_width = rect->right - rect->left;
    int height = logfont ? std::abs(static_cast<int>(logfont->lfHeight))
                         : (rect->bottom - rect->top) + extra_height;
    while (height > 0) {
        HFONT trial = make_trial_font(logfont, height, bold, face);
        const int width = measured_width(dc, trial, text);
        DeleteObject(trial);
        if (width < target_width) break;
        --height;
    }
    // Height 0 when nothing fitted: the platform's default height.
    return make_trial_font(logfont, height, bold, face);
}

// ---- Line geometry

void line_coefficients(double x1, double y1, double x2, double y2, double* slope, double* intercept) {
    // Points (1, 2) and (3, 6) give slope 2 and intercept 0. Equal x values divide by zero, so
    // line_x_at_y checks for them.
    const double m = (y2 - y1) / (x2 - x1);
    if (slope) *slope = m;
    if (intercept) *intercept = y1 - m * x1;
}

// t is not limited to 0 to 1: from 10 to 20, 0.5 gives 15 and 1.5 gives 25.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

void line_x_at_y(double x1, double y1, double x2, double y2, double y, double* x_out, double* y_out) {
    double slope = 0.0;
    double intercept = 0.0;
    line_coefficients(x1, y1, x2, y2, &slope, &intercept);
    // A horizontal line never reaches another y, and a vertical one has no finite slope:
    // both answer with x1.
    const bool degenerate = slope == 0.0 || x1 == x2;
    if (x_out) *x_out = degenerate ? x1 : (y - intercept) / slope;
    if (y_out) *y_out = y;
}

// The line extends beyond its two points: through (1, 2) and (3, 6), x 5 gives y 10.
void line_y_at_x(double x1, double y1, double x2, double y2, double x, double* x_out, double* y_out) {
    double slope = 0.0;
    double intercept = 0.0;
    line_coefficients(x1, y1, x2, y2, &slope, &intercept);
    if (y_out) *y_out = x * slope + intercept;
    if (x_out) *x_out = x;
}
