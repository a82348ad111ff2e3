// The harmonics pane's results window: procedure, range controls and their enable rules, the
// x range and amplitude scale shared by its painters, and the display of the pane's view.
#include "panes/harm_results.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/comment_table.h"
#include "app/text_utils.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "panes/harm_pane.h"
#include "testrun/harm_limits.h"

// Runs the window that shows the harmonic results. Messages reach the window procedure, commands
// change the range state held here, and a read-back command invalidates the parts to redraw, so
// that the next paint draws the current view through a memory bitmap. The range state is global
// because the bar chart reads it too. The x range has to be set before the y scale is computed,
// since the scale search for bars starts at the first shown order.
HarmGraphRanges g_harm_ranges;

namespace {

constexpr int MARGIN = 6;
constexpr int BAND_HEIGHT = 56;
// Lower bound for the maxima found by the scale searches. With values of zero, y_max still ends up
// above y_min = 0 and the bar chart gets a finite number of pixels per unit.
constexpr double SCALE_FLOOR = 1e-10;
constexpr double AMPLITUDE_MAX_LIMIT = 1000.0;
constexpr int FIRST_ORDER_SHOWN = 2;

HWND control(int id) { return ui_find_control(id); }

void enable(int id, bool on) { EnableWindow(control(id), on ? TRUE : FALSE); }

void show(int id, bool on) { ShowWindow(control(id), on ? SW_SHOW : SW_HIDE); }

int mode() { return g_harm_pane.graph_mode; }

// Sent rather than posted, so the refresh has invalidated its area by the time this returns. The
// value of full travels as lParam and comes back as the argument of refresh.
void send_refresh(HWND window, LPARAM full) { SendMessageA(window, WM_COMMAND, HARM_PANE_READ_BACK, full); }

// A full refresh covers the control band too. A partial one leaves the band alone, and outside the
// graph view it touches just the value cells.
void refresh(HWND window, LPARAM full) {
    RECT area{};
    if (full) {
        harm_results_layout(window, &area, true, nullptr);
        harm_values_forget_layout();
        InvalidateRect(window, &area, TRUE);
        return;
    }
    harm_results_layout(window, &area, false, nullptr);
    if (g_harm_pane.view == HPV_GRAPH) {
        InvalidateRect(window, &area, TRUE);
        return;
    }
    for (int i = 0; i < HARM_VALUE_CELLS; ++i) {
        RECT cell = harm_values_cell(i);
        // Cell rectangles are relative to the paint area, so they are moved by its corner to get
        // window coordinates. The corner is the same for the full and the reduced layout, which
        // keeps them aligned with what paint draws.
        OffsetRect(&cell, area.left, area.top);
        InvalidateRect(window, &cell, FALSE);
    }
}

// Turns a scroll request into a new bar position, stores it in the bar and then asks for a partial
// refresh.
void on_hscroll(HWND window, WPARAM wparam, LPARAM lparam) {
    HWND bar = reinterpret_cast<HWND>(lparam);
    // A null handle means the message came from a window's own scroll bar and not from a scroll
    // bar control.
    if (!bar) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &info);
    int position = info.nPos;
    switch (LOWORD(wparam)) {
    case SB_LINELEFT: position -= 1; break;
    case SB_LINERIGHT: position += 1; break;
    case SB_PAGELEFT: position -= static_cast<int>(info.nPage); break;
    case SB_PAGERIGHT: position += static_cast<int>(info.nPage); break;
    case SB_THUMBPOSITION:
        // nTrackPos carries the full 32-bit position, while the message itself has only 16 bits
        // for it, too few for a long list of records.
        position = info.nTrackPos;
        g_harm_ranges.thumb_tracking = false;
        break;
    case SB_THUMBTRACK:
        position = info.nTrackPos;
        g_harm_ranges.thumb_tracking = true;
        break;
    case SB_LEFT: position = info.nMin; break;
    case SB_RIGHT: position = info.nMax; break;
    default: break;
    }
    // A page step may overshoot: in a range of 0..9, position 8 plus a page of 5 gives 13 and is
    // cut to 9. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    position = std::clamp(position, info.nMin, std::max(info.nMin, info.nMax));
    // Codes that move nothing, such as the end of a scroll, stop here. A released thumb often does
    // too, as tracking has already stored its position, but thumb_tracking has been cleared by
    // then.
    if (position == info.nPos) return;
    SCROLLINFO update{};
    update.cbSize = sizeof update;
    update.fMask = SIF_POS;
    update.nPos = position;
    SetScrollInfo(bar, SB_CTL, &update, FALSE);
    PostMessageA(window, WM_COMMAND, HARM_PANE_READ_BACK, 0);
    // The comment marker belongs to the record position, so moving another bar leaves it
    // unchanged.
    if (bar != control(HR_RECORD_SCROLL)) return;
    const bool commented = g_harmonics_comments.lookup(position, nullptr);
    show(HR_COMMENT_MARKER, commented);
    enable(HR_COMMENT_MARKER, commented);
    if (commented) harm_pane_comment_tooltip(position);
}

void paint(HWND window) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    RECT area{};
    // The full layout is used so that the bitmap also spans the control band. The painter works
    // from 0,0 in the bitmap, and BitBlt puts the result at the area's corner.
    harm_results_layout(window, &area, true, nullptr);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // A window smaller than its margins has nothing to draw, yet BeginPaint and EndPaint still
    // have to run, or Windows would keep sending WM_PAINT.
    if (width > 0 && height > 0) {
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ old = SelectObject(memory, bitmap);
        harm_results_paint(window, memory, &area);
        BitBlt(dc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    EndPaint(window, &ps);
}

void warn_unknown_status(int order, int status) {
    char text[256];
    // Prints the low eight bits, highest first: status 19 is 16 + 2 + 1 and appears as
    // 0|0|0|1|0|0|1|1.
    auto bit = [status](int b) { return (status >> b) & 1; };
    std::snprintf(text, sizeof text,
                  "Unknown Result Status on Harmonic %d\n\t|-|-|-|P|S|A|M|T|\ncode:\t|%d|%d|%d|%d|%d|%d|%d|%d|", order,
                  bit(7), bit(6), bit(5), bit(4), bit(3), bit(2), bit(1), bit(0));
    MessageBoxA(nullptr, text, g_ui_text[0], MB_OK | MB_ICONWARNING);
}

void set_text(int id, const char* text) { SetWindowTextA(control(id), text); }

int read_whole(int id) {
    char text[256] = {};
    GetWindowTextA(control(id), text, sizeof text);
    // Text without a leading number gives 0, which the range check in harm_results_read_ranges
    // rejects for both boxes.
    return std::atoi(text);
}

// The largest value of the orders from..to of the latest sample, or of the results' peaks.
double largest_in(int from, int to) {
    double largest = SCALE_FLOOR;
    // The bounds are cut to 1..HARM_ORDERS because n indexes the results array at n - 1.
    for (int n = std::max(from, 1); n <= std::min(to, HARM_ORDERS); ++n) {
        const double v = mode() == HPG_RESULTS ? g_harm_pane.results[n - 1].peak
                                               : g_harm_pane.latest.values[harm_order_value(n)];
        largest = std::max(largest, v);
    }
    return largest;
}

void scale_percentage(double power) {
    HarmGraphRanges& r = g_harm_ranges;
    const HarmonicSample& s = g_harm_pane.latest;
    double largest = 0.0;
    for (int n = std::max(1, static_cast<int>(r.x_min)); n <= HARM_ORDERS; ++n) {
        const double l = harm_current_limit(n, g_harm_pane.setup.cls, s.values[HV_CURRENT_RMS],
                                            s.values[harm_order_value(1)], s.values[HV_POWER_FACTOR], power, false);
        double& slot = g_harm_pane.limit.values[harm_order_value(n)];
        // The stored limit only rises here. The bar chart divides by the same slot, so scale and
        // bars agree on what 100 percent means.
        slot = std::max(slot, l);
        // An order without a limit has no percentage and is skipped. A value of 0.5 against a
        // limit of 0.25 counts as 200.
        if (slot != 0.0) largest = std::max(largest, s.values[harm_order_value(n)] / slot * 100.0);
    }
    // The scale starts at 100 and does not shrink while records accumulate, so the 100 percent
    // line stays within the range.
    r.percent_full_scale = std::max(r.percent_full_scale, static_cast<int>(largest));
    r.y_min = 0.0;
    r.y_max = r.percent_full_scale;
}

void scale_individual() {
    HarmGraphRanges& r = g_harm_ranges;
    double largest = 0.0;
    for (const HarmonicSample& s : g_harm_pane.records)
        largest = std::max(largest, s.values[harm_order_value(r.shown_order)]);
    // The full scale is a running maximum. Without this restart, a strong order viewed earlier
    // would keep the next one squeezed flat at the bottom.
    if (r.shown_order != r.individual_order_seen) {
        r.individual_order_seen = r.shown_order;
        r.individual_full_scale = SCALE_FLOOR;
    }
    r.individual_full_scale = std::max({r.individual_full_scale, largest, SCALE_FLOOR});
    r.y_min = 0.0;
    r.y_max = r.individual_full_scale;
}

} // namespace

LRESULT CALLBACK harm_results_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: return 0;
    case WM_SIZE: {
        RECT area{};
        harm_results_layout(window, &area, false, nullptr);
        InvalidateRect(window, &area, TRUE);
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT client{};
        RECT area{};
        harm_results_layout(window, &area, false, &client);
        ui_fill_background(window, reinterpret_cast<HDC>(wparam), &client, &area, nullptr);
        // A nonzero result tells Windows that the background is done.
        return 1;
    }
    case WM_PAINT: paint(window); return 0;
    case WM_COMMAND: return harm_results_command(window, message, wparam, lparam);
    case WM_HSCROLL: on_hscroll(window, wparam, lparam); return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

LRESULT harm_results_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HarmGraphRanges& r = g_harm_ranges;
    switch (LOWORD(wparam)) {
    case HARM_PANE_READ_BACK: refresh(window, lparam); return 0;
    // Unpacks the order from the high word and the status from the low word, as packed by the bar
    // chart.
    case HARM_RESULTS_WARN_STATUS: warn_unknown_status(static_cast<int>(lparam >> 16), static_cast<int>(lparam & 0xFFFF));
        return 0;
    case HR_AMP_AUTO:
        r.amplitude_auto = !r.amplitude_auto;
        if (r.amplitude_auto) harm_pane_scale_y();
        harm_results_enable_controls();
        return 0;
    case HR_HARM_AUTO:
        r.harmonic_auto = !r.harmonic_auto;
        if (r.harmonic_auto) harm_pane_set_x_range();
        harm_results_enable_controls();
        return 0;
    case HR_REDRAW:
        // The typed ranges come first, because an automatic amplitude scale is then searched over
        // the orders just typed.
        harm_results_read_ranges(window);
        if (r.amplitude_auto) harm_pane_scale_y();
        send_refresh(window, 0);
        return 0;
    case HR_ORDER_DOWN:
    case HR_ORDER_UP:
        // Both steps stop at the ends, keeping shown_order within 1..HARM_ORDERS for the lookups
        // made with it.
        if (LOWORD(wparam) == HR_ORDER_DOWN && r.shown_order > 1) --r.shown_order;
        if (LOWORD(wparam) == HR_ORDER_UP && r.shown_order < HARM_ORDERS) ++r.shown_order;
        harm_pane_scale_y();
        send_refresh(window, 0);
        return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

// Gives the paint area in client coordinates. A client area of 800 by 600 yields 6,6 to 800,600
// when full, and 6,6 to 794,544 otherwise, which leaves out the control band at the bottom.
void harm_results_layout(HWND window, RECT* out, bool full, RECT* client) {
    RECT c{};
    GetClientRect(window, &c);
    if (client) *client = c;
    *out = c;
    out->left += MARGIN;
    out->top += MARGIN;
    if (!full) {
        out->bottom -= BAND_HEIGHT;
        out->right -= MARGIN;
    }
}

int harm_results_legend_right(int fallback) {
    constexpr int kGap = 10;
    const HWND button = control(HR_REDRAW);
    RECT r{};
    if (!button || !GetWindowRect(button, &r)) return fallback;
    POINT at{r.left, r.top};
    ScreenToClient(ui_harmonics_results_window(), &at);
    // The button's position is converted from screen to client coordinates, and MARGIN then takes
    // it to paint-area coordinates. A button at client x 500 ends the legend at 484 unless the
    // fallback is smaller.
    return std::min(fallback, static_cast<int>(at.x) - MARGIN - kGap);
}

void harm_results_paint(HWND, HDC dc, const RECT* area) {
    RECT origin{0, 0, area->right - area->left, area->bottom - area->top};
    // A new compatible bitmap has undefined contents, so the whole of it is filled before a view
    // draws on it.
    FillRect(dc, &origin, GetSysColorBrush(COLOR_BTNFACE));
    if (g_harm_pane.view == HPV_GRAPH && mode() == HPG_INDIVIDUAL) harm_results_draw_individual(dc, &origin);
    else if (g_harm_pane.view == HPV_GRAPH) harm_results_draw_bars(dc, &origin);
    else harm_values_draw(dc, &origin);
}

void harm_results_reset_ranges() {
    HarmGraphRanges& r = g_harm_ranges;
    r.harmonic_auto = r.amplitude_auto = true;
    r.harmonic_range_set = r.amplitude_range_set = false;
}

// The boxes show the ranges' state: the window may be made long after start-up set it.
void harm_results_create_controls() {
    const HarmGraphRanges& r = g_harm_ranges;
    SendMessageA(control(HR_AMP_AUTO), BM_SETCHECK, r.amplitude_auto ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageA(control(HR_HARM_AUTO), BM_SETCHECK, r.harmonic_auto ? BST_CHECKED : BST_UNCHECKED, 0);
    set_text(HR_AMP_MAX, "0.1");
    set_text(HR_HARM_MIN, "2");
    set_text(HR_HARM_MAX, "40");
    for (const int id : {HR_RECORD_SCROLL, HR_TIME_SCROLL}) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        // The mask sends the zeroed fields, so both bars start with an empty range at position 0.
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        SetScrollInfo(control(id), SB_CTL, &info, TRUE);
    }
}

void harm_results_read_ranges(HWND) {
    HarmGraphRanges& r = g_harm_ranges;
    if (r.amplitude_auto) {
        r.amplitude_range_set = false;
    } else {
        char text[256] = {};
        GetWindowTextA(control(HR_AMP_MAX), text, sizeof text);
        const double maximum = std::atof(text);
        // A maximum outside this range is ignored, and the previous y range with its flag stays in
        // force.
        if (maximum > 0.0 && maximum <= AMPLITUDE_MAX_LIMIT) {
            r.y_min = 0.0;
            r.y_max = maximum;
            r.amplitude_range_set = true;
        }
    }
    if (r.harmonic_auto) {
        r.harmonic_range_set = false;
        return;
    }
    const int maximum = read_whole(HR_HARM_MAX);
    const int minimum = read_whole(HR_HARM_MIN);
    // Both numbers must fit or neither is taken: 5 to 3 is refused and leaves the old range, while
    // 3 to 3 shows a single order.
    if (minimum >= 1 && minimum < HARM_ORDERS && maximum > 1 && maximum <= HARM_ORDERS && minimum <= maximum) {
        r.x_min = minimum;
        r.x_max = maximum;
        r.harmonic_range_set = true;
    }
}

void harm_results_enable_controls() {
    const HarmGraphRanges& r = g_harm_ranges;
    const bool percentage = mode() == HPG_PERCENTAGE;
    const bool individual = mode() == HPG_INDIVIDUAL;
    enable(HR_AMP_AUTO, !percentage && !individual);
    enable(HR_AMP_MAX_LABEL, !r.amplitude_auto && !percentage && !individual);
    enable(HR_AMP_MAX, !r.amplitude_auto && !percentage && !individual);
    for (const int id : {HR_HARM_MIN_LABEL, HR_HARM_MIN, HR_HARM_MAX_LABEL, HR_HARM_MAX}) enable(id, !r.harmonic_auto);
    // Redraw is offered when there is typed input to apply. In percentage mode that can only be
    // the order range, and in individual mode the amplitude must not be automatic.
    enable(HR_REDRAW, !(percentage && r.harmonic_auto) && !(individual && r.amplitude_auto) &&
                          !(r.amplitude_auto && r.harmonic_auto));
}

void harm_pane_set_x_range() {
    HarmGraphRanges& r = g_harm_ranges;
    if (mode() != HPG_INDIVIDUAL) {
        r.x_min = FIRST_ORDER_SHOWN;
        r.x_max = HARM_ORDERS;
        return;
    }
    const auto& records = g_harm_pane.records;
    int span = 0;
    if (records.empty()) {
        r.span_max = 0;
    } else {
        // Spans are taken on the low 32 bits of the time stamps, as the clock wraps there.
        span = static_cast<int>(static_cast<std::uint32_t>(records.back().time_ms) -
                                static_cast<std::uint32_t>(records.front().time_ms));
    }
    // The time axis only widens while records exist, and falls back to 0 once the list is empty.
    // In this mode x_min and x_max are milliseconds, not orders.
    r.span_max = std::max(r.span_max, span);
    r.x_min = 0.0;
    r.x_max = r.span_max;
}

void harm_pane_scale_y() {
    HarmGraphRanges& r = g_harm_ranges;
    const int count = g_harm_pane.record_count();
    // Fewer records than at the last call means the list was restarted, so maxima of the earlier
    // records must not stretch the new scale.
    if (r.records_seen > count) {
        r.max_absolute_auto = r.max_absolute_typed = r.max_results_auto = r.max_results_typed = SCALE_FLOOR;
        r.individual_full_scale = SCALE_FLOOR;
        r.percent_full_scale = 100;
        // No order is 0, so the next individual scaling takes the shown order as new.
        r.individual_order_seen = 0;
    }
    r.records_seen = count;
    const double power = harm_pane_limit_power(g_harm_pane.sum, g_harm_pane.summed);
    if (count == 0) return;
    if (mode() == HPG_PERCENTAGE) {
        scale_percentage(power);
    } else if (mode() == HPG_INDIVIDUAL) {
        scale_individual();
    } else if (r.amplitude_auto && r.harmonic_auto) {
        // Clearing these makes the scale for a typed order range start afresh the next time one is
        // used.
        r.max_absolute_typed = r.max_results_typed = 0.0;
        // Results and absolute modes keep separate running maxima, so switching between them does
        // not carry a scale across.
        double& running = mode() == HPG_RESULTS ? r.max_results_auto : r.max_absolute_auto;
        running = std::max(running, largest_in(static_cast<int>(r.x_min), HARM_ORDERS));
        r.y_min = 0.0;
        r.y_max = running;
    } else if (r.amplitude_auto) {
        double& running = mode() == HPG_RESULTS ? r.max_results_typed : r.max_absolute_typed;
        // Only the shown orders count here, so a large order outside the typed range does not
        // flatten the rest.
        running = std::max(running, largest_in(static_cast<int>(r.x_min), static_cast<int>(r.x_max)));
        r.y_min = 0.0;
        r.y_max = running;
    }
    // Percentage and individual modes overwrite y_max with their own scale. Reading the box again
    // brings back the typed maximum after a change of mode.
    if (!r.amplitude_auto && mode() != HPG_PERCENTAGE && mode() != HPG_INDIVIDUAL)
        harm_results_read_ranges(ui_harmonics_results_window());
    if (r.amplitude_auto) {
        char text[64];
        std::snprintf(text, sizeof text, "%0.3f", r.y_max);
        set_text(HR_AMP_MAX, text);
    }
}

void ui_show_harmonics_view(bool show_view) {
    const int view = g_harm_pane.view;
    const bool graph = view == HPV_GRAPH;
    const bool individual = mode() == HPG_INDIVIDUAL;
    const bool bars = mode() == HPG_ABSOLUTE || mode() == HPG_PERCENTAGE;
    // The table view is a separate list control, so this window is hidden while the list shows.
    ShowWindow(ui_harmonics_results_window(), show_view && view != HPV_TABLE ? SW_SHOW : SW_HIDE);
    show(HP_LIST, show_view && view == HPV_TABLE);
    // The range controls are switched as one run of consecutive ids, so a control whose id falls
    // within the run follows this rule.
    for (int id = 16000; id <= HR_REDRAW; ++id) show(id, show_view && graph && !individual);
    for (const int id : {HR_ORDER_DOWN, HR_ORDER_UP, HR_TIME_SCROLL}) show(id, show_view && graph && individual);
    show(HR_RECORD_SCROLL, show_view && graph && bars);
    show(HR_COMMENT_MARKER, show_view && graph && bars && harm_pane_comment_shown());
    if (!show_view) return;
    // Ranges first, then the scale that depends on them, then a full refresh that also drops the
    // cached layout of the value cells.
    harm_pane_set_x_range();
    harm_pane_scale_y();
    send_refresh(ui_harmonics_results_window(), 1);
}
