// The waveform graph of the shown phase: frame, grid, captions, axis labels, the voltage and
// current over one period, the check's angle marks and threshold lines, and the verdict boxes.
#include "panes/waveform_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/dates.h"
#include "app/eng_number.h"
#include "app/neighbour_services.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_utils.h"
#include "comms/source_settings.h"
#include "export/export_job.h"
#include "export/graph_bitmaps.h"
#include "panes/waveform_analysis.h"
#include "panes/waveform_ranges.h"
#include "panes/waveform_window.h"
#include "testrun/finished_test_dialogs.h"

namespace {

// Turns the live waveform block into a picture. waveform_paint decodes the block into one local
// copy, lays out the plot with plot_of and draws from back to front, stopping early when nothing
// was captured or no cycle was found. The screen, report and bitmap entry points lead to it with
// their own rectangle and background. The phase is g_waveform_phase unless the thread has set its
// own through waveform_report_phase. Helpers leave fonts, brushes and text colours selected behind
// them, so their order matters; DcState puts the DC back at the end. The print thread adds a
// dialog in front and a spreadsheet page behind.
constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF GRID = RGB(85, 85, 85);
constexpr COLORREF ZERO_LINE = RGB(0, 255, 0);
constexpr COLORREF VOLTAGE = RGB(255, 0, 0);
constexpr COLORREF CURRENT = RGB(0, 0, 255);
constexpr COLORREF MARKS_ON_BLACK = RGB(169, 169, 169);
constexpr COLORREF MARKS = RGB(85, 85, 85);
constexpr COLORREF VERDICT_FRAME = RGB(250, 0, 0);
// Indices into g_fonts, which keeps ownership: these fonts are selected here but not deleted.
constexpr int FONT_REGULAR = 0, FONT_BOLD = 1, FONT_VERDICT = 2;
// First of three consecutive texts, 180 to 182, picked by codes 0 to 2 in mixed_or; TEXT_BANDWIDTH
// works the same way.
constexpr int TEXT_COUPLING = 180;
constexpr int TEXT_BANDWIDTH = 1475;
// First of four consecutive formats, 1481 to 1484, in the order voltage range, current range,
// coupling, bandwidth.
constexpr int TEXT_CAPTIONS = 1481;
constexpr int TEXT_VOLTAGE = 132;
constexpr int TEXT_CURRENT = 133;
constexpr int SCREEN_BOTTOM_STRIP = 30;
// The leading slash joins the pictures folder and the trailing one joins the file name, so both
// must stay.
constexpr char GRAPH_FOLDER[] = "/ZOR/Caldrix/";
constexpr char PRINT_FILE[] = "wfa_print_graph.bmp";

// Indexed by the first subscript of the block's pass array, so the order must follow it, with one
// text for each of WAVEFORM_CRITERIA.
const char* const CRITERIA[] = {"Failed to reach 5% before 60\u00B0", "Failed to peak before 65\u00B0",
                                "Failed to stay above 5% before 90\u00B0"};
// Indexed by the last subscript of pass, with one text for each of WAVEFORM_HALVES.
const char* const HALVES[] = {"from first zero crossing", "from second zero crossing"};

// H and W are the size the drawing scales to. The frame p is 10 pixels taller than H, so vertical
// scaling must use y_mid, the distance from the zero line to full scale, and not the height of p.
// y0 is the zero line in DC coordinates.
struct Plot {
    RECT r;  // the caller's rectangle
    int H, W;
    RECT p;  // the plot
    int y_mid, y0;
};

// A 1009 by 611 rectangle at the origin gives H 531, W 809, p from (100, 30) to (909, 571), y_mid
// 265 and y0 295. The side margins of 100 hold the axis labels, the 30 above hold the captions and
// the 40 below the angle figures and title. A rectangle no wider than 200 or no higher than 80
// leaves W or H at zero or less.
Plot plot_of(const RECT* rect) {
    Plot g{};
    g.r = *rect;
    g.H = (rect->bottom - rect->top) - 80;
    g.W = (rect->right - rect->left) - 200;
    g.p.left = rect->left + 100;
    g.p.right = g.p.left + g.W;
    g.p.bottom = rect->bottom - 40;
    g.p.top = g.p.bottom - g.H - 10;
    g.y_mid = g.H / 2;
    g.y0 = g.p.top + g.y_mid;
    return g;
}

// Everything a paint keeps selected, given back at the end.
struct DcState {
    // Only reads the current selections and changes nothing, so it has to be constructed before
    // the first SelectObject or colour change of the paint.
    explicit DcState(HDC dc)
        : dc(dc), font(GetCurrentObject(dc, OBJ_FONT)), pen(GetCurrentObject(dc, OBJ_PEN)),
          brush(GetCurrentObject(dc, OBJ_BRUSH)), text(GetTextColor(dc)), mode(GetBkMode(dc)) {}
    // Runs on the early returns of waveform_paint too. PenScope objects made after it are
    // destroyed before it, so no temporary pen is still selected here.
    ~DcState() {
        SelectObject(dc, font);
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        SetTextColor(dc, text);
        SetBkMode(dc, mode);
    }
    HDC dc;
    HGDIOBJ font, pen, brush;
    COLORREF text;
    int mode;
};

// A pen selected for the length of a scope.
class PenScope {
public:
    // The members are initialised in the order they are declared: pen_ must stay before previous_,
    // because selecting it is what yields the previous pen.
    PenScope(HDC dc, int style, int width, COLORREF colour)
        : dc_(dc), pen_(CreatePen(style, width, colour)), previous_(SelectObject(dc, pen_)) {}
    // The old pen goes back first, since GDI does not delete a pen that is still selected into a
    // DC.
    ~PenScope() {
        SelectObject(dc_, previous_);
        DeleteObject(pen_);
    }
    // A copy would select the old pen back and delete the same pen twice.
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    HDC dc_;
    HPEN pen_;
    HGDIOBJ previous_;
};

// LineTo leaves out the end point itself, so a line stops one pixel short of (x2, y2).
void line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// DT_VCENTER works only together with DT_SINGLELINE. DT_NOCLIP lets a long text run out of its box
// instead of being cut, so the boxes set the alignment and not a limit.
void text_in(HDC dc, const char* text, int left, int top, int right, int bottom, UINT align) {
    RECT box{left, top, right, bottom};
    DrawTextA(dc, text, -1, &box, align | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
}

// The UI text is itself the format, so a translation must keep its single string placeholder.
// Results longer than 127 characters are cut.
std::string formatted(int text_number, const char* value) {
    char out[128];
    std::snprintf(out, sizeof out, g_ui_text[text_number], value);
    return out;
}

const char* range_name(int base_text, int entry) { return entry >= 0 ? g_ui_text[base_text + entry] : ""; }

// Code -2 gives a blank, -1 "Mixed", and 0 to 2 one of three consecutive texts. Other values also
// give a blank, so a damaged block cannot index outside those texts.
const char* mixed_or(int code, int base_text) {
    if (code == -2) return "";
    if (code == -1) return "Mixed";
    return code >= 0 && code <= 2 ? g_ui_text[base_text + code] : "";
}

void draw_captions(HDC dc, const Plot& g, const WaveformAnalysisBlock& b) {
    // This bold font stays selected and draw_axis_labels relies on it, as it selects none of its
    // own.
    SelectObject(dc, g_fonts[FONT_BOLD]);
    const std::string captions[] = {
        formatted(TEXT_CAPTIONS, b.voltage_range == -2 ? ""
                                 : range_name(WAVEFORM_VOLTAGE_RANGE_TEXT, waveform_voltage_range_entry(b.voltage_range))),
        formatted(TEXT_CAPTIONS + 1, b.current_range == -2 ? ""
                                     : range_name(WAVEFORM_CURRENT_RANGE_TEXT, waveform_current_range_entry(b.current_range))),
        formatted(TEXT_CAPTIONS + 2, mixed_or(b.coupling, TEXT_COUPLING)),
        formatted(TEXT_CAPTIONS + 3, mixed_or(b.bandwidth, TEXT_BANDWIDTH)),
    };
    // Four equal columns over the plot: with W 809 each is 202 pixels wide, and the remaining
    // pixel stays unused at the right.
    const int quarter = g.W / 4;
    for (int t = 0; t < 4; ++t)
        text_in(dc, captions[t].c_str(), g.p.left + t * quarter, g.p.top - 25, g.p.left + (t + 1) * quarter,
                g.p.top - 5, DT_CENTER);
}

void draw_axis_labels(HDC dc, const Plot& g, const WaveformAnalysisBlock& b, int phase) {
    text_in(dc, "Phase Angle (Deg)", g.r.left + 100, g.r.bottom - 22, g.r.left + g.W + 100, g.r.bottom, DT_CENTER);
    SetTextColor(dc, VOLTAGE);
    text_in(dc, g_ui_text[TEXT_VOLTAGE], g.p.left - 100, g.y0 - 10, g.p.left - 10, g.y0 + 10, DT_RIGHT);
    SetTextColor(dc, CURRENT);
    text_in(dc, g_ui_text[TEXT_CURRENT], g.p.right + 10, g.y0 - 10, g.p.right + 100, g.y0 + 10, DT_LEFT);
    // The figures stand in the margins, outside the plot's own background, so they are black even
    // when the plot is black.
    SetTextColor(dc, BLACK);
    const int v_entry = waveform_voltage_range_entry(b.voltage(phase).range);
    const int i_entry = waveform_current_range_entry(b.current(phase).range);
    // The pixel row of negative full scale, not the bottom of the frame: with p.top 30 and y_mid
    // 265 it is 560, while the frame ends at 571.
    const int bottom = g.p.top + 2 * g.y_mid;
    char text[64];
    // An unknown range has no table entry, so its figures are left out rather than read from
    // outside the table.
    if (v_entry >= 0) {
        format_eng(WAVEFORM_VOLTAGE_RANGES[v_entry], text, sizeof text);
        text_in(dc, text, g.p.left - 100, g.p.top, g.p.left - 10, g.p.top + 20, DT_RIGHT);
        format_eng(-WAVEFORM_VOLTAGE_RANGES[v_entry], text, sizeof text);
        text_in(dc, text, g.p.left - 100, bottom - 20, g.p.left - 10, bottom, DT_RIGHT);
    }
    if (i_entry >= 0) {
        format_eng(WAVEFORM_CURRENT_RANGES[i_entry], text, sizeof text);
        text_in(dc, text, g.p.right + 10, g.p.top, g.p.right + 100, g.p.top + 20, DT_LEFT);
        format_eng(-WAVEFORM_CURRENT_RANGES[i_entry], text, sizeof text);
        text_in(dc, text, g.p.right + 10, bottom - 20, g.p.right + 100, bottom, DT_LEFT);
    }
}

// Counts to pixels: half the plot is the analysed range, the channel's own range scales it.
double trace_scale(const Plot& g, int analysed_entry, int channel_entry, const double* ranges) {
    // Zero is the mark for "cannot be scaled"; draw_trace draws nothing when it gets it.
    if (analysed_entry < 0 || channel_entry < 0) return 0.0;
    // With y_mid 265 and equal ranges, 32768 counts reach 265 pixels. A channel on the 100 range
    // in a plot analysed at 300 reaches a third of that, about 88 pixels, so channels on different
    // ranges stay comparable.
    return (g.y_mid / 32768.0) / ranges[analysed_entry] * ranges[channel_entry];
}

void draw_trace(HDC dc, const Plot& g, const ScopeChannelRecord& ch, int s, int e, double x_scale, double y_scale,
                COLORREF colour) {
    if (y_scale == 0.0) return;
    std::vector<POINT> points;
    // Samples outside the record are skipped, but x is still measured from s, so a cycle that
    // starts before sample 0 is not shifted. With s 20, e 220 and W 809 the scale is 4.045, and
    // sample 120 lands 404 pixels from the left. The y value is subtracted because pixels count
    // downwards.
    for (int i = std::max(s, 0); i <= std::min(e, SCOPE_SAMPLES - 1); ++i)
        points.push_back({g.p.left + static_cast<LONG>(std::trunc((i - s) * x_scale)),
                          g.y0 - static_cast<LONG>(std::trunc(ch.samples[i] * y_scale))});
    // A line needs two points; this also covers e equal to s or smaller.
    if (points.size() < 2) return;
    PenScope pen(dc, PS_SOLID, 2, colour);
    Polyline(dc, points.data(), static_cast<int>(points.size()));
}

// The text is measured in the font now selected, so the caller selects FONT_VERDICT first. The
// right edge is fixed 75 pixels inside the plot and the left edge moves with the text width. Rows
// are 30 pixels apart: row 0 starts 25 below the top of the plot, row 2 starts 85 below.
void verdict_box(HDC dc, const Plot& g, int row, const char* text, COLORREF light) {
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
    const int left = g.p.right - extent.cx - 80;
    const int top = g.p.top + 30 * row + 25;
    {
        PenScope pen(dc, PS_SOLID, 1, VERDICT_FRAME);
        // Rectangle fills with the selected brush, so the null brush keeps the traces visible
        // inside the box. It remains selected afterwards, until DcState restores the old one.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, left, top, g.p.right - 75, g.p.top + extent.cy + 30 * row + 30);
    }
    SetTextColor(dc, light);
    TextOutA(dc, left + 2, top + 2, text, static_cast<int>(std::strlen(text)));
}

void draw_verdicts(HDC dc, const Plot& g, const WaveformAnalysisBlock& b, int phase, COLORREF light) {
    SelectObject(dc, g_fonts[FONT_VERDICT]);
    if (waveform_phase_passed(b, phase)) {
        verdict_box(dc, g, 0, "PASS", light);
        return;
    }
    verdict_box(dc, g, 0, "FAIL", light);
    // Row 0 holds FAIL; the reasons follow from row 1 without gaps, because row advances only for
    // a criterion that failed.
    int row = 1;
    // The halves form the outer loop, so the reasons of the first zero crossing are listed before
    // those of the second. Any value other than 1 counts as failed.
    for (int h = 0; h < WAVEFORM_HALVES; ++h)
        for (int c = 0; c < WAVEFORM_CRITERIA; ++c)
            if (b.pass[c][phase][h] != 1) {
                char text[160];
                std::snprintf(text, sizeof text, "%s %s", CRITERIA[c], HALVES[h]);
                verdict_box(dc, g, row++, text, light);
            }
}

// Called only when a cycle was found. y_scale is the current's scale, so the threshold lines
// belong to the current trace and not to the voltage.
void draw_angle_marks(HDC dc, const Plot& g, const WaveformAnalysisBlock& b, int phase, double x_scale, double y_scale,
                      COLORREF mark, COLORREF light) {
    // Takes a fraction of the cycle, 0 for its start and 1 for its end, and turns the sample
    // position found for it into a pixel column with the same x_scale as the traces, so marks and
    // curves line up.
    auto X = [&](float f) {
        return g.p.left + static_cast<int>(std::trunc(waveform_angle_position(b, phase, f) * x_scale));
    };
    SelectObject(dc, g_fonts[FONT_REGULAR]);
    PenScope pen(dc, PS_SOLID, 1, mark);
    const int under_top = g.p.bottom + 8, under_bottom = g.p.bottom + 22;
    int x = X(0.0f);
    line(dc, x, g.p.top, x, g.p.bottom);
    SetTextColor(dc, BLACK);
    text_in(dc, "0", x - 17, under_top, x + 15, under_bottom, DT_CENTER);

    // These captions lie inside the plot, 22 pixels under the zero line, and need the colour that
    // shows on its background. The ones below the frame are black.
    SetTextColor(dc, light);
    const struct {
        float f;
        const char* label;
        // The blanks inside the captions push 60 to the left and 65 to the right: 5 of 360 degrees
        // is only about 11 pixels at W 809, so centred figures would overlap.
        int left;
    } first_half[] = {{WAVEFORM_F60, "60   ", 15}, {WAVEFORM_F65, "   65", 15}, {WAVEFORM_F90, "90", 17}},
      second_half[] = {{WAVEFORM_F240, "60   ", 15}, {WAVEFORM_F245, "   65", 15}, {WAVEFORM_F270, "90", 17}};
    for (const auto& m : first_half) {
        x = X(m.f);
        line(dc, x, g.p.top, x, g.y0);
        text_in(dc, m.label, x - m.left, g.y0 + 22, x + 15, g.y0 + 40, DT_CENTER);
    }
    const int x180 = X(WAVEFORM_F180);
    line(dc, x180, g.p.top, x180, g.p.bottom);
    SetTextColor(dc, BLACK);
    // The second half is captioned 60, 65 and 90 again because its angles count from the second
    // zero crossing. Its marks run from the zero line downwards, where the negative half wave
    // lies.
    for (const auto& m : second_half) {
        x = X(m.f);
        line(dc, x, g.y0, x, g.p.bottom);
        text_in(dc, m.label, x - m.left, under_top, x + 15, under_bottom, DT_CENTER);
    }
    x = X(1.0f);
    line(dc, x, g.p.top, x, g.p.bottom);
    text_in(dc, "360", x - 17, under_top, x + 15, under_bottom, DT_CENTER);

    SetTextColor(dc, light);
    const double thr = waveform_threshold(b, phase);
    const int y_top = static_cast<int>(std::trunc(g.y0 - thr * y_scale));
    const int y_bottom = static_cast<int>(std::trunc(g.y0 + thr * y_scale));
    // The positive threshold spans the first half up to x180 and the negative one the rest,
    // matching the sign of the current in each half.
    line(dc, g.p.left, y_top, x180, y_top);
    text_in(dc, "5%", g.p.left + 30, y_top - 20, g.p.left + 55, y_top - 2, DT_RIGHT);
    line(dc, x180, y_bottom, g.p.right, y_bottom);
    text_in(dc, "-5%", g.p.right - 55, y_bottom + 2, g.p.right - 30, y_bottom + 20, DT_RIGHT);
}

std::string pictures_folder() {
    char folder[MAX_PATH] = {};
    // An empty result means the folder is not available; waveform_save_graph_bitmaps checks for it
    // before writing.
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, 0, folder))) return "";
    return folder;
}

// The phase a report's painter on this thread draws, when it is not the window's.
thread_local int t_report_phase = -1;

} // namespace

void waveform_paint(HDC dc, const RECT* rect, bool report) {
    WaveformAnalysisBlock b;
    waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, b);
    // The clamp keeps a stray phase number from indexing outside the block's per-phase arrays.
    const int phase = std::clamp(t_report_phase >= 0 ? t_report_phase : g_waveform_phase, 0, WAVEFORM_PHASES - 1);
    const Plot g = plot_of(rect);
    const bool black = !report && !g_waveform_white_background;
    const COLORREF light = black ? WHITE : BLACK;
    const COLORREF mark = black ? MARKS_ON_BLACK : MARKS;
    DcState keep(dc);

    // Transparent mode also leaves the gaps of the dotted grid pen unfilled, besides the ground
    // behind the texts.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, BLACK);
    HBRUSH background = CreateSolidBrush(black ? BLACK : WHITE);
    RECT frame = g.p;
    draw_framed_cell(dc, &frame, 4, true, background);
    DeleteObject(background);
    {
        // GDI draws a dotted pen only at width 1; a wider one comes out solid.
        PenScope grid(dc, PS_DOT, 1, GRID);
        // H / 8 is a whole number of pixels: with H 531 the lines are 66 apart and the fourth lies
        // at 264, one pixel above the zero line at 265.
        for (int i = 1; i <= 7; ++i) line(dc, g.p.left, g.p.top + i * (g.H / 8), g.p.right - 1, g.p.top + i * (g.H / 8));
    }
    draw_captions(dc, g, b);
    draw_axis_labels(dc, g, b, phase);
    {
        PenScope zero(dc, PS_SOLID, 1, ZERO_LINE);
        line(dc, g.p.left, g.y0, g.p.right, g.y0);
    }
    // Without a capture the empty plot with its captions and zero line is the finished picture.
    if (!b.captured) return;

    const int s = b.cycle_start[phase];
    const int e = b.cycle_end[phase];
    // Equal cycle bounds would divide by zero; the scale of 0 is harmless because draw_trace then
    // finds fewer than two points.
    const double x_scale = e != s ? static_cast<double>(g.W) / (e - s) : 0.0;
    const double y_v = trace_scale(g, waveform_voltage_range_entry(b.voltage_range),
                                   waveform_voltage_range_entry(b.voltage(phase).range), WAVEFORM_VOLTAGE_RANGES);
    const double y_i = trace_scale(g, waveform_current_range_entry(b.current_range),
                                   waveform_current_range_entry(b.current(phase).range), WAVEFORM_CURRENT_RANGES);
    draw_trace(dc, g, b.voltage(phase), s, e, x_scale, y_v, VOLTAGE);
    draw_trace(dc, g, b.current(phase), s, e, x_scale, y_i, CURRENT);

    // The traces are already drawn, so the engineer still sees what was captured; angles and
    // verdicts have no meaning without a cycle.
    if (!b.cycle_found[phase]) {
        if (g_waveform_show_results) {
            SelectObject(dc, g_fonts[FONT_VERDICT]);
            verdict_box(dc, g, 0, "Invalid Waveform", light);
        }
        return;
    }
    draw_angle_marks(dc, g, b, phase, x_scale, y_i, mark, light);
    if (g_waveform_show_results) draw_verdicts(dc, g, b, phase, light);
}

void waveform_paint_screen(HWND window, HDC dc, const RECT* rect) {
    // The DC is the bitmap of on_paint, only as large as the graph area, so drawing starts at its
    // origin and not at the area's place in the window.
    RECT area{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    char class_name[64] = {};
    GetClassNameA(window, class_name, sizeof class_name);
    GetClassInfoExA(g_hinstance, class_name, &wc);
    // The class keeps a system colour index plus 1 as its background.
    FillRect(dc, &area, GetSysColorBrush(static_cast<int>(reinterpret_cast<INT_PTR>(wc.hbrBackground)) - 1));
    // Shortened only after the fill, so the strip at the bottom keeps the class background.
    area.bottom -= SCREEN_BOTTOM_STRIP;
    waveform_paint(dc, &area, false);
}

void waveform_paint_to_dc(HWND, HDC dc, const RECT* rect) { waveform_paint(dc, rect, true); }

void waveform_paint_report(HDC dc, const RECT* rect) { waveform_paint(dc, rect, true); }

// Thread local: a report thread can choose its phase without changing what the window shows. The
// setting lasts until the thread sets -1 again.
void waveform_report_phase(int phase) { t_report_phase = phase; }

// Gives names such as zor_waveform_graph_@dd-mm-yyyy_#hh-mm_ph2.bmp; writer and reader find the
// same file only with identical date and time texts.
std::string waveform_graph_bitmap_path(const std::string& day, const std::string& time, int phase) {
    char name[160];
    std::snprintf(name, sizeof name, "%szor_waveform_graph_@%s_#%s_ph%d.bmp", GRAPH_FOLDER, day.c_str(), time.c_str(),
                  phase);
    return pictures_folder() + name;
}

void waveform_save_graph_bitmaps() {
    WaveformAnalysisBlock b;
    waveform_block_read(g_waveform_analysis_block, WAVEFORM_BLOCK_SIZE, b);
    char day[32] = {}, time[32] = {};
    format_tm_date_time(day, time, b.capture_date, false);
    std::string day_text = day, time_text = time;
    // Windows file names allow neither character, and a slash would be taken as a folder: 14:05
    // becomes 14-05.
    std::replace(day_text.begin(), day_text.end(), '/', '-');
    std::replace(time_text.begin(), time_text.end(), ':', '-');
    const std::string folder = pictures_folder();
    if (folder.empty()) return;  // never at the root of the file system
    std::error_code ignored;
    std::filesystem::create_directories(folder + GRAPH_FOLDER, ignored);
    // The window's own phase is switched for each picture and put back afterwards. waveform_paint
    // follows it only while this thread has no report phase set.
    const int shown = g_waveform_phase;
    for (int p = 1; p <= WAVEFORM_PHASES; ++p) {
        // File names count phases from 1, the block from 0.
        g_waveform_phase = p - 1;
        graph_bitmap_waveform_excel(waveform_graph_bitmap_path(day_text, time_text, p).c_str(), true,
                                    g_simulation_mode);
    }
    g_waveform_phase = shown;
}

std::string waveform_print_path() {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    // GetTempPathA ends its folder with a backslash, so the name is added directly.
    return std::string(folder) + PRINT_FILE;
}

// The report renderer draws the white picture (with the demo's overlay), turns it and writes it.
bool waveform_print_write_bitmap(const std::string& path) {
    std::error_code ignored;
    // An old picture is removed first, so that finding the file afterwards shows this call wrote
    // it.
    std::filesystem::remove(path, ignored);
    graph_bitmap_waveform_excel(path.c_str(), true, g_simulation_mode);
    return std::filesystem::exists(path, ignored);
}

DWORD WINAPI waveform_print_thread(LPVOID) {
    // The dialog has no owner window and runs on the print thread, so the waveform window keeps
    // answering meanwhile. Cancelling, or a dialog that fails to open, skips the export.
    const INT_PTR answer = DialogBoxParamA(g_hinstance, MAKEINTRESOURCEA(PRINT_SCREEN_FORMAT_DIALOG), nullptr,
                                           dlg_print_screen_format, 0);
    if (answer == IDOK) {
        const std::string path = waveform_print_path();
        const int phase = g_waveform_phase;  // the phase the picture shows
        if (waveform_print_write_bitmap(path)) {
            // A copy, so the page format chosen for this print does not alter the shared export
            // options.
            ExportOptions options = g_export_options;
            options.page_format = g_page_format;  // as the dialog just chose
            excel_print_screen(path.c_str(), options, phase);
        }
    }
    // Reached on each path, cancelled or failed ones included; without it the kept handle would
    // block later prints.
    waveform_print_finished();
    return 0;
}
