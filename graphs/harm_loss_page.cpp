// The report's "Loss Factor" page: each order's level in decibels below the fundamental, as bars
// that grow with the attenuation, against the limit marks measured the same way.
#include "graphs/harm_loss_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/eng_number.h"
#include "app/float_convert.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_utils.h"
#include "graphs/harm_colours.h"
#include "graphs/harm_graph_state.h"
#include "testrun/harm_test_length.h"
#include "testrun/harm_test_record.h"
#include "testrun/harm_verdicts.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr int PLOT_LEFT = 110;
// bottom minus height always gives this margin, because harm_page_draw_loss_view derives one from
// the other. Text placed from height rather than bottom therefore sits 10 pixels higher than its
// offset suggests.
constexpr int PLOT_TOP = 10;
constexpr int RIGHT_MARGIN = 10;
constexpr int BOTTOM_MARGIN = 80;
// Caps the slots when few orders are shown. On a plot 880 pixels wide, 40 orders get 22 pixels
// each, while 10 orders would get 88 and are held to 50, leaving the right of the plot empty.
constexpr int MAX_SLOT_WIDTH = 50;
constexpr COLORREF k_black = RGB(0, 0, 0);
constexpr COLORREF k_white = RGB(255, 255, 255);
constexpr COLORREF k_dim = RGB(220, 220, 220);
constexpr COLORREF k_grid = RGB(85, 85, 85);
constexpr COLORREF k_verdict_frame = RGB(250, 0, 0);

// Shared by every call on any thread; made once.
struct SharedObjects {
    HPEN black;
    HPEN dim;
    HBRUSH hollow;
};
// The static is initialised once even if threads arrive together. Callers may select these objects
// but must never delete them, since later pages draw with the same handles.
const SharedObjects& shared_objects() {
    static const SharedObjects objects{CreatePen(PS_SOLID, 1, k_black), CreatePen(PS_SOLID, 1, k_dim),
                                       static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))};
    return objects;
}

// The rectangle is taken by value because DrawTextA wants a writable one. DT_NOPREFIX keeps an
// ampersand in the text from turning into an underline.
void draw_text(HDC dc, const char* text, RECT r, UINT format) { DrawTextA(dc, text, -1, &r, format | DT_NOPREFIX); }

// Measures with whatever font is selected, so the caller must select the drawing font first.
SIZE text_size(HDC dc, const char* text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    return size;
}

// Plot geometry shared by the drawing steps. It holds the view by reference, so the view must
// outlive it. Heights are measured upward from bottom.
struct Page {
    const HarmGraphView& view;
    HDC dc;
    int width, height;  // W, H of the plot
    int bottom;         // B
    double top_db;      // T
    // Pixels per decibel: a plot 600 pixels high with top_db at 60 gives 10, so 40 dB stands 400
    // pixels above bottom.
    double ys;
    int slot_width;
    int slots;
};

// Leaves its last font and text colour in the DC and relies on the caller's SaveDC to undo them.
// The gridlines take whatever pen is selected on entry, which the caller sets to the dotted one.
void frame_and_axes(Page& p, const RECT& r) {
    RECT plot{PLOT_LEFT, PLOT_TOP, r.right - RIGHT_MARGIN, r.bottom - BOTTOM_MARGIN};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(p.dc, &plot, white);
    draw_framed_cell(p.dc, &plot, 4, true, white);
    harm_legend_paint(p.dc, p.height + 70, 10, r.right + 50, true, HGM_RESULTS);
    SelectObject(p.dc, g_fonts[5]);
    SetTextColor(p.dc, k_black);
    const char* x_title = g_ui_text[875];
    TextOutA(p.dc, r.right / 2 - text_size(p.dc, x_title).cx / 2, p.height + 35, x_title, static_cast<int>(std::strlen(x_title)));
    SelectObject(p.dc, g_fonts[7]);
    const char* y_title = "Loss Factor";
    // The text's width goes into the y coordinate, which centres the title on the plot's middle
    // for a font that runs upward.
    TextOutA(p.dc, -10, p.height / 2 + text_size(p.dc, y_title).cx / 2 + 10, y_title, static_cast<int>(std::strlen(y_title)));
    SelectObject(p.dc, g_fonts[0]);

    // Seven labels, but lines only for the inner five, as 0 and 6 fall on the frame. With top_db
    // at 60 and height at 600, k = 2 is labelled 20 dB and lies 200 pixels up.
    for (int k = 0; k <= 6; ++k) {
        const int yk = static_cast<int>(static_cast<double>(k) * p.height / 6);
        char number[48];
        char label[64];
        format_eng_prec(p.top_db / 6 * k, number, sizeof number, 2);
        std::snprintf(label, sizeof label, "%sdB", number);
        draw_text(p.dc, label, RECT{30, p.bottom - yk - 10, 100, p.bottom - yk + 10}, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        if (k > 0 && k < 6) {
            MoveToEx(p.dc, PLOT_LEFT, p.bottom - yk, nullptr);
            LineTo(p.dc, p.width + PLOT_LEFT, p.bottom - yk);
        }
    }
    for (int k = 0; k < p.slots && k < HARM_ORDERS; ++k) {
        char label[16];
        std::snprintf(label, sizeof label, "%d", static_cast<int>(p.view.x_min) + k);
        const int x = PLOT_LEFT + k * p.slot_width;
        draw_text(p.dc, label, RECT{x - 2, p.bottom + 5, x + p.slot_width - 2, p.bottom + 25}, DT_CENTER | DT_SINGLELINE);
    }
}

// Rectangle leaves out its right and bottom edges, so the mark is two pixels high and stops one
// pixel short of the next slot.
void mark(const Page& p, int x, int h, HPEN pen) {
    HGDIOBJ old = SelectObject(p.dc, pen);
    Rectangle(p.dc, x, p.bottom - h - 1, x + p.slot_width - 1, p.bottom - h + 1);
    SelectObject(p.dc, old);
}

// Leaves the text colour changed; slot sets it back to black after its last label.
void mark_label(const Page& p, int x, int h, const char* text, COLORREF colour) {
    SetTextColor(p.dc, colour);
    draw_text(p.dc, text, RECT{x, p.bottom - h - 15, x + p.slot_width - 1, p.bottom - h - 2}, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
}

void slot(const Page& p, const HarmTestRecord& t, int k, double fundamental_max, double fundamental_avg, double arms) {
    const SharedObjects& shared = shared_objects();
    const int phase = p.view.phase;
    const int n = static_cast<int>(p.view.x_min) + k;
    // Guards the n - 1 index into the results when the view's range reaches outside the known
    // orders.
    if (n < 1 || n > HARM_ORDERS) return;
    const double* e = t.results[phase][n - 1];
    const int x = PLOT_LEFT + k * p.slot_width;
    const int w = p.slot_width;
    const HarmBarFamilies families = harm_status_families(clamp_to<int>(e[HR_STATUS]), n, true);
    // Readings too small to judge are greyed. With arms at 2 the floor is 0.012; below about 0.83
    // the fixed 0.005 is the higher floor.
    const bool max_grey = e[HR_MAXIMUM] < 0.005 || e[HR_MAXIMUM] < 0.006 * arms;
    const bool avg_grey = e[HR_AVERAGE] < 0.005 || e[HR_AVERAGE] < 0.006 * arms;
    const int top = static_cast<int>(p.top_db * p.ys);
    const int h_max = static_cast<int>(p.ys * harm_db_ratio(e[HR_MAXIMUM], fundamental_max));
    const int h_avg = static_cast<int>(p.ys * harm_db_ratio(e[HR_AVERAGE], fundamental_avg));
    const int h1 = static_cast<int>(p.ys * harm_db_ratio(e[HR_LIMIT], fundamental_max));
    // Anything beyond the scale is cut off at the plot's top, and a height of 0 or less draws
    // nothing.
    auto bar = [&](int left, int width, int h, COLORREF colour) {
        const int height = std::min(h, top);
        if (height > 0 && width > 0) fill_rect_colour(p.dc, left, p.bottom - height, width, height, colour);
    };
    // The wide bar must come first, as the average is painted over its middle. In a 50 pixel slot
    // it is 47 wide and the inner one 27, starting 10 in.
    bar(x, w - 3, h_max, max_grey ? g_harm_bar_colours[HCF_NOT_APPLICABLE][0] : g_harm_bar_colours[families.peak][HARM_NORMAL_SHADE]);
    const bool source = p.view.mode == HGM_SOURCE;
    if (!source)
        bar(x + w / 5, 3 * w / 5 - 3, h_avg,
            max_grey ? g_harm_bar_colours[HCF_NOT_APPLICABLE][1] : g_harm_bar_colours[families.value][HARM_NORMAL_SHADE]);
    // Leaving here is harmless to the DC because no font or brush has been selected yet.
    if (h1 == 0) return;

    HGDIOBJ old_font = SelectObject(p.dc, g_fonts[11]);
    HGDIOBJ old_brush = SelectObject(p.dc, shared.hollow);
    if (source) {
        if (h1 + 3 < p.height) mark(p, x, h1, shared.black);
        if (h1 + 12 < p.height) mark_label(p, x, h1, "1", k_black);
    } else {
        const bool above_16a = kind_is_above_16a(g_test_kind);
        const bool class_a = g_harmonics_settings.Class == 1 || g_harmonics_settings.Class == 7;
        const int h15 = static_cast<int>(p.ys * harm_db_ratio(1.5 * e[HR_LIMIT], fundamental_max));
        const int h2 = static_cast<int>(p.ys * harm_db_ratio(2 * e[HR_LIMIT], fundamental_max));
        const int heights[3] = {h1, h15, h2};
        const bool strong[3] = {true, h_max > h1 && !above_16a, h_max > h15 && class_a && !above_16a};
        // Larger multiples of the limit lie lower, so h1 is the highest. On a 20 log10 scale the
        // gaps are about 3.5 and 2.5 dB: at 4 pixels per decibel, 14 and 10, so 1 and 1.5 get text
        // and 2 does not.
        const bool all_labels = h15 > h2 + 12;
        const bool two_labels = all_labels || h1 > h15 + 12;
        const bool labelled[3] = {true, two_labels, all_labels};
        const bool shown[3] = {h1 < p.height, h15 < p.height && h15 != 0 && !above_16a,
                               class_a && h2 < p.height && h2 != 0 && !above_16a};
        static constexpr const char* k_texts[3] = {"1", "1.5", "2"};
        for (int i = 0; i < 3; ++i) {
            if (!shown[i]) continue;
            mark(p, x, heights[i], strong[i] ? shared.black : shared.dim);
            if (labelled[i] && heights[i] + 12 < p.height)
                mark_label(p, x, heights[i], k_texts[i], strong[i] ? (avg_grey ? k_white : k_black) : k_dim);
        }
    }
    SetTextColor(p.dc, k_black);
    SelectObject(p.dc, old_brush);
    SelectObject(p.dc, old_font);
}

// The verdict box, line under line as on the results graph.
void verdict_box(const Page& p) {
    constexpr int kTop = 35, kGap = 8;
    HGDIOBJ old_font = SelectObject(p.dc, g_fonts[4]);
    HPEN pen = CreatePen(PS_SOLID, 1, k_verdict_frame);
    HGDIOBJ old_pen = SelectObject(p.dc, pen);
    HGDIOBJ old_brush = SelectObject(p.dc, shared_objects().hollow);
    // The plot's right edge is at width + 110, so the boxes end 15 pixels inside it and grow
    // leftward with their text.
    const int right = p.width + 95;
    int top = kTop;
    for (const HarmVerdictBoxLine& line : harm_graph_verdict_lines(p.view)) {
        RECT measured{0, 0, 0, 0};
        // DT_CALCRECT only measures, in the font selected above, so that the frame can be drawn
        // before the text.
        DrawTextA(p.dc, line.text.c_str(), -1, &measured, DT_CALCRECT | DT_NOPREFIX);
        const int height = measured.bottom - measured.top;
        const int left = right - (measured.right - measured.left) - 10;
        Rectangle(p.dc, left, top, right, top + height + 5);
        SetTextColor(p.dc, line.unjudged ? HARM_UNJUDGED_COLOUR : k_black);
        draw_text(p.dc, line.text.c_str(), RECT{left + 4, top + 2, right, top + 2 + height}, DT_LEFT);
        top += height + 5 + kGap;
    }
    // The pen must be out of the DC before it is deleted.
    SelectObject(p.dc, old_brush);
    SelectObject(p.dc, old_pen);
    DeleteObject(pen);
    SelectObject(p.dc, old_font);
}

} // namespace

void harm_page_draw_loss(HDC dc, const RECT* rect) {
    harm_db_scale();
    HarmGraphView view = harm_graph_shown_view();
    // Only this local view gets the decibel range.
    view.y_min = g_harm_db_scale_min;
    view.y_max = g_harm_db_scale_max;
    harm_page_draw_loss_view(dc, rect, view);
}

// Works out the geometry, draws the frame and axes, then the slots and lastly the verdict box,
// which so lies over the bars. The early returns come before SaveDC and leave the DC untouched.
void harm_page_draw_loss_view(HDC dc, const RECT* rect, const HarmGraphView& view) {
    // Only the size of rect counts: the page is drawn from the DC's origin.
    const RECT r{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    if (!view.test) return;
    const HarmTestRecord& t = *view.test;
    const int phase = view.phase;
    Page p{view, dc, 0, 0, 0, 0.0, 1.0, 0, 0};
    p.bottom = r.bottom - BOTTOM_MARGIN;
    p.width = r.right - RIGHT_MARGIN - PLOT_LEFT;
    p.height = p.bottom - PLOT_TOP;
    if (p.width <= 0 || p.height <= 0) return;
    const double fundamental_max = t.results[phase][0][HR_MAXIMUM];
    const double fundamental_avg = t.results[phase][0][HR_AVERAGE];
    p.top_db = harm_db_ratio(view.y_max, fundamental_max);
    // A top of 0 dB would divide by zero; with a factor of 1 the bars are then clipped to nothing.
    p.ys = p.top_db != 0.0 ? p.height / p.top_db : 1.0;
    // Both ends count: 1 to 40 makes 40 slots.
    p.slots = static_cast<int>(view.x_max - view.x_min + 1);
    p.slot_width = p.slots > 0 ? std::min(MAX_SLOT_WIDTH, p.width / p.slots) : 0;

    const int saved = SaveDC(dc);
    HPEN dotted = CreatePen(PS_DOT, 1, k_grid);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, k_black);
    SelectObject(dc, g_fonts[0]);
    SelectObject(dc, dotted);
    frame_and_axes(p, r);
    SetTextColor(dc, k_black);
    // Without records only the frame and axes appear. The test also keeps the two subtractions of
    // 1 below from going under zero.
    if (t.record_count > 0 && !t.records.empty()) {
        char text[128];
        harm_elapsed_text(static_cast<std::uint32_t>(harm_test_length_ms(t)), true, text, sizeof text);
        TextOutA(dc, 20, p.height + 40, text, static_cast<int>(std::strlen(text)));
        const int stride = harm_phase_count(g_test_kind);
        // Records of the phases are interleaved. With 100 records a phase, a stride of 3 and phase
        // 1, the last is 99 * 3 + 1 = 298, held within the stored list.
        const std::size_t last = std::min(static_cast<std::size_t>((t.record_count - 1) * stride + phase), t.records.size() - 1);
        const double arms = t.records[last].values[HV_CURRENT_RMS];
        for (int k = 0; k < p.slots && k < HARM_ORDERS; ++k) slot(p, t, k, fundamental_max, fundamental_avg, arms);
        verdict_box(p);
    }
    // Puts back every font, colour and pen, which also frees the dotted pen for deletion.
    RestoreDC(dc, saved);
    DeleteObject(dotted);
}
