// What the inrush window draws: the cycle's time line with its zones, cursor, the dmax traces of
// every phase, the instruction to the operator with its looping beeps, the average and the dc
// and Tmax blocks; below it one cell per test, coloured by its role, each with a hover hint.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/neighbour_services.h"
#include "app/startup.h"
#include "app/timer_services.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "app/window_records.h"
#include "app/window_utils.h"
#include "panes/inrush_data.h"
#include "panes/inrush_window.h"
#include "testrun/flicker_limits.h"
#include "testrun/inrush_eval_verdict.h"
#include "wizard/test_kinds.h"

namespace {

// Paints the inrush window from the cycle, sample and summary records that the test keeps.
// inrush_paint_graph draws back to front, from the framed box and its zones to the traces, the
// instruction and the number blocks, and hands the box's measures to the trace helpers in a Frame.
// inrush_paint_grid first has inrush_grid_layout compare the area with the last one, so cells and
// fonts are remade only when it changed, then picks colour, value and hint by the test's role.
// Painting also acts beyond the screen: paint_state starts and stops the beeps, and the grid
// refreshes the hint cells.
constexpr COLORREF ZONE_LINE = RGB(150, 150, 150);
constexpr COLORREF CURSOR = RGB(255, 255, 255);
constexpr COLORREF TEST_NUMBER = RGB(169, 169, 169);
constexpr COLORREF SHOWN_PHASE = RGB(255, 255, 255);
constexpr COLORREF OTHER_PHASE = RGB(122, 122, 122);
constexpr COLORREF WAIT_TEXT = RGB(60, 60, 255);
constexpr COLORREF START_TEXT = RGB(60, 255, 60);
constexpr COLORREF STOP_TEXT = RGB(255, 60, 60);
constexpr COLORREF EXEMPT_TEXT = RGB(120, 255, 120);
constexpr COLORREF NOT_EXEMPT_TEXT = RGB(250, 150, 30);
// The reports' purple of an invalid result, lightened to read on the graph's black.
constexpr COLORREF INVALID_TEXT = RGB(190, 140, 240);
constexpr COLORREF HIGHEST_CELL = RGB(255, 80, 80);
constexpr COLORREF LOWEST_CELL = RGB(80, 80, 255);
constexpr COLORREF ACTIVE_CELL = RGB(255, 255, 80);
constexpr COLORREF VALUE_TEXT = RGB(255, 255, 0);
constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr DWORD CENTRED = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
constexpr const char* FONT_FACE = "Industry-Medium";
// Test kinds whose analyser gives no dc and Tmax worth showing.
constexpr int KINDS_WITHOUT_DC[] = {2, 10, 11, 13, 14};
// Resource identifiers of the two sounds, which play_looping turns into names for PlaySoundA.
constexpr int SOUND_START_DUT = 175;
constexpr int SOUND_STOP_DUT = 176;
// These three are indices into g_fonts, not sizes.
constexpr int FONT_TEXT = 0;
constexpr int FONT_AXIS = 1;
constexpr int FONT_VERDICT = 13;

// One way to divide the grid: cells is the number of tests the shape is meant for, and columns
// times rows must be at least that. The last shape takes 60 tests in 8 by 8, leaving four places
// empty.
struct GridShape {
    int cells;
    int columns;
    int rows;
};
// Sorted by rising cells, because inrush_grid_layout takes the first shape that is large enough.
// Both tables need the same number of rows: the layout picks one with a conditional expression
// bound to an array reference, which two array types of different length would not allow.
constexpr GridShape PORTRAIT[] = {{2, 1, 2},  {4, 2, 2},  {9, 3, 3},  {12, 4, 3}, {16, 4, 4}, {24, 4, 6},
                                  {30, 5, 6}, {36, 6, 6}, {42, 7, 6}, {48, 8, 6}, {56, 8, 7}, {60, 8, 8}};
constexpr GridShape LANDSCAPE[] = {{2, 1, 2},  {4, 2, 2},  {9, 3, 3},  {12, 4, 3}, {16, 4, 4}, {24, 6, 4},
                                   {30, 6, 5}, {36, 6, 6}, {42, 6, 7}, {48, 6, 8}, {56, 7, 8}, {60, 8, 8}};

// Both sets of rectangles are in the coordinates of the grid's drawing, without the control band
// that the hint cells add.
RECT g_title_rects[INRUSH_TESTS] = {};
RECT g_value_rects[INRUSH_TESTS] = {};
// Starts at a rectangle that a real grid does not have, so the first paint lays out the cells and
// creates the fonts.
RECT g_last_grid{-1, -1, -1, -1};
HFONT g_title_font = nullptr;
HFONT g_value_font = nullptr;
// Each flag is set when its sound starts and cleared in the wait stretches. They outlive a single
// paint because one state is painted many times.
bool g_start_sound_played = false;
bool g_stop_sound_played = false;

// The rectangle is taken by value because DrawTextA wants a writable one; the shared geometry can
// be passed without being touched.
void draw_text(HDC dc, const std::string& text, RECT area, DWORD format) {
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
}

// Text at a point, left-aligned, unclipped.
void text_at(HDC dc, int x, int y, const std::string& text) {
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// Measures with the font selected in the dc at that moment, so the caller must select the font it
// will draw with first.
int text_width(HDC dc, const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void vertical_line(HDC dc, int x, int top, int bottom, COLORREF colour, int width) {
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x, top, nullptr);
    LineTo(dc, x, bottom);
    // A pen may not be deleted while it is selected, so the old one goes back into the dc before
    // DeleteObject.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void fill(HDC dc, RECT area, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// The pattern must take exactly one double. A result longer than 63 characters is cut by snprintf,
// not written past the buffer.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Five decimals and a blank before the sign: 1.5 becomes "1.50000 %".
std::string percent(double value) { return format("%0.5f ", value) + "%"; }

bool multi_phase() { return !kind_is_single_phase(g_test_kind); }

// The phases share one sample_count, so the same last index serves whichever phase is asked for;
// before the first sample the answer is 0.
double latest_dmax(int phase) {
    const int n = g_inrush_samples.sample_count;
    return n > 0 ? g_inrush_samples.slots[phase][n - 1].dmax : 0.0;
}

// SND_ASYNC returns at once, so painting does not wait for the sound. SND_LOOP needs it and
// repeats the sound until stop_sound or another PlaySoundA call ends it.
void play_looping(int sound) {
    PlaySoundA(MAKEINTRESOURCEA(sound), g_hinstance, SND_RESOURCE | SND_ASYNC | SND_LOOP);
}

void stop_sound() { PlaySoundA(nullptr, nullptr, 0); }

// The instruction to the operator, and the beeps that go with it, once per cycle each.
void paint_state(HDC dc) {
    // The tick box is read at each paint, but it decides only whether a sound is started.
    const bool beeps = SendMessageA(ui_find_control(ID_INRUSH_BEEPS), BM_GETCHECK, 0, 0) == BST_CHECKED;
    const int state = g_inrush_display_state;
    // Nothing is written in this state. The played flags stay as they are, so a quiet stretch
    // within a cycle does not let the same beeps start twice.
    if (state == INRUSH_STATE_NONE) {
        stop_sound();
        return;
    }
    const char* text = "WAIT";
    COLORREF colour = WAIT_TEXT;
    if (state == INRUSH_STATE_WAIT_BEFORE || state == INRUSH_STATE_WAIT_AFTER) {
        // Both waits, before and after the switching, rearm the two sounds for the next cycle.
        g_start_sound_played = g_stop_sound_played = false;
        stop_sound();
    } else if (state == INRUSH_STATE_START_DUT) {
        text = "START DUT";
        colour = START_TEXT;
        // The ticks repaint this state many times a second. Without the flag each paint would
        // start the loop again from its beginning.
        if (beeps && !g_start_sound_played) {
            g_start_sound_played = true;
            play_looping(SOUND_START_DUT);
        }
    } else {
        // Of the states that on_tick sets, only the stop instruction gets here.
        text = "STOP DUT";
        colour = STOP_TEXT;
        if (beeps && !g_stop_sound_played) {
            g_stop_sound_played = true;
            play_looping(SOUND_STOP_DUT);
        }
    }
    SelectObject(dc, g_inrush_state_font);
    SetTextColor(dc, colour);
    draw_text(dc, text, g_inrush_geometry.state, CENTRED);
}

// Measures of the graph shared by the trace helpers. zero and sixty are x positions in the dc, at
// the inner edges of the two zones, while w and h are sizes.
struct Frame {
    RECT box;
    int w;
    int h;
    int zero;
    int sixty;
    // An offset from box.left, unlike zero and sixty, so it has to be added to box.left before
    // drawing. It stays 0 until a test has been started.
    int cursor;
};

void paint_phase_label(HDC dc, const Frame& f, int phase, double scale, double threshold) {
    const double dmax = latest_dmax(phase);
    char label[64];
    // The value is padded on the left to 15 characters, so "1.50000 %" gets six blanks before it.
    std::snprintf(label, sizeof label, "PH%d: %15s", phase + 1, percent(dmax).c_str());
    // Labels stand side by side, 115, 230 and 345 units to the left for phases 1, 2 and 3, so they
    // do not cover one another when their values are close.
    const int step = 115 * (phase + 1);
    const int x = std::min(f.box.left + f.cursor - step + 15, f.sixty - step + 18);
    const int y = static_cast<int>(f.box.bottom - dmax * scale - 20);
    // Early in a cycle the cursor is still near the left edge and the label would start outside
    // the graph; it is left out until there is room.
    if (x <= threshold) return;
    SetTextColor(dc, phase == g_inrush_shown_phase ? SHOWN_PHASE : OTHER_PHASE);
    text_at(dc, x, y, label);
}

// Draws one phase's samples as a joined line. It reads slot 0 without asking, so it may be called
// only when there is at least one sample, which inrush_paint_graph checks.
void paint_trace(HDC dc, const Frame& f, int phase, double scale) {
    const int n = g_inrush_samples.sample_count;
    const bool shown = phase == g_inrush_shown_phase;
    // Horizontal units per millisecond, with the first sample placed on the zero line. If 600
    // units stood for 60000 ms, the rate would be 0.01 and a sample 5000 ms after the first would
    // lie 50 units along.
    const double rate = static_cast<double>(f.sixty - f.zero) / static_cast<double>(g_inrush_cycle.switch_off_ms());
    const std::uint64_t first = g_inrush_samples.first_sample_ms;
    HPEN pen = CreatePen(PS_SOLID, shown ? 2 : 1, shown ? SHOWN_PHASE : OTHER_PHASE);
    HGDIOBJ old = SelectObject(dc, pen);
    const auto x_of = [&](const InrushSlot& s) {
        // The times are unsigned, so a slot stamped before the first sample is put at 0; the plain
        // difference would wrap to a huge number.
        return f.zero + static_cast<double>(s.time_ms >= first ? s.time_ms - first : 0) * rate;
    };
    const InrushSlot& start = g_inrush_samples.slots[phase][0];
    MoveToEx(dc, static_cast<int>(x_of(start)), static_cast<int>(f.box.bottom - static_cast<int>(start.dmax) * scale),
             nullptr);
    for (int k = 1; k < n; ++k) {
        const InrushSlot& s = g_inrush_samples.slots[phase][k];
        LineTo(dc, static_cast<int>(x_of(s) + 2), static_cast<int>(f.box.bottom - s.dmax * scale));
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void paint_traces(HDC dc, const Frame& f) {
    const int phases = inrush_phase_count(g_test_kind);
    // The scale is common to the phases, so their heights can be compared. The highest latest
    // value reaches 1/1.2 of the box: with h at 360 and a top of 3 %, the scale is 100 and that
    // trace ends 300 above the floor, which leaves room for its label.
    double top = latest_dmax(0);
    if (multi_phase()) {
        top = 0.0;
        for (int p = 0; p < phases; ++p) top = std::max(top, latest_dmax(p));
    }
    // All latest values at zero: scale as for 1 %, so the traces lie on the floor.
    const double scale = f.h / ((top > 0.0 ? top : 1.0) * 1.2);
    // The other phases' labels go first and the shown phase's label comes after the traces, so it
    // lies on top where they overlap.
    for (int p = 0; p < phases; ++p)
        if (p != g_inrush_shown_phase) paint_phase_label(dc, f, p, scale, 6.0);
    for (int p = 0; p < phases; ++p) paint_trace(dc, f, p, scale);
    paint_phase_label(dc, f, g_inrush_shown_phase, scale, 4.5);
}

void paint_dc_blocks(HDC dc) {
    if (std::find(std::begin(KINDS_WITHOUT_DC), std::end(KINDS_WITHOUT_DC), g_test_kind) != std::end(KINDS_WITHOUT_DC))
        return;
    const int p = g_inrush_shown_phase;
    const int n = g_inrush_samples.sample_count;
    // The current values come from the newest slot of the test, while the peaks below come from
    // the series summary, which store_results raises when a measurement ends.
    const double dc_now = n > 0 ? g_inrush_samples.slots[p][n - 1].dc : 0.0;
    const double tmax_now = n > 0 ? g_inrush_samples.slots[p][n - 1].tmax : 0.0;
    SelectObject(dc, g_fonts[FONT_TEXT]);
    SetTextColor(dc, SHOWN_PHASE);
    const auto block = [&](const char* head, double dc_value, double tmax_value, RECT area) {
        const std::string text = std::string(head) + "\nDC: " + format("%0.3f ", dc_value) + "%\n Tmax: " +
                                 format("%0.3f ", tmax_value) + "s";
        // DT_SINGLELINE is left out here on purpose of the layout: with it the line breaks in the
        // text would not start new lines.
        draw_text(dc, text, area, DT_CENTER);
    };
    block("Current:", dc_now, tmax_now, g_inrush_geometry.current);
    block("Peak:", g_inrush_summary.peak_dc[p], g_inrush_summary.peak_tmax[p], g_inrush_geometry.peak);
}

} // namespace

// Builds the line for the phase shown. "Running" drops out once the count reaches INRUSH_TESTS.
std::string inrush_average_line() {
    // Until a test is left beside the highest and the lowest there is no average: "N/A", never 0.
    const std::optional<double> average = inrush_running_average(g_inrush_summary, g_inrush_shown_phase);
    char line[96];
    // The string made by percent lives until this whole call ends, so its c_str may be passed here
    // but not kept in a variable beforehand.
    std::snprintf(line, sizeof line,
                  g_inrush_summary.test_count == INRUSH_TESTS ? "(Phase %d) Average: %s" : "(Phase %d) Running Average: %s",
                  g_inrush_shown_phase + 1, average ? percent(*average).c_str() : "N/A");
    return line;
}

// Later drawing covers earlier drawing, so the order of the steps is the order of the layers. The
// helpers rely on the font and the transparent background selected here.
void inrush_paint_graph(HDC dc, const RECT* graph) {
    Frame f{};
    // The 30 units kept free at the bottom hold the axis figures and the elapsed time.
    f.box = RECT{graph->left + 6, graph->top + 6, graph->right - 6, graph->bottom - 30};
    RECT framed = f.box;
    draw_framed_cell(dc, &framed, 3, true, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    f.w = f.box.right - f.box.left;
    f.h = f.box.bottom - f.box.top;
    // A window too small for the box gets no more than the frame; the scales below need a positive
    // width and height.
    if (f.w <= 0 || f.h <= 0) return;
    HBRUSH zone = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    // The axis runs from -10 to 70, which is 80 seconds, so an eighth of the width is the ten
    // seconds on either side. With w at 800 the lines for 0 and 60 lie 100 and 700 from the left.
    RECT left_zone{f.box.left, f.box.top, f.box.left + f.w / 8, f.box.bottom};
    RECT right_zone{f.box.right - f.w / 8, f.box.top, f.box.right, f.box.bottom};
    FillRect(dc, &left_zone, zone);
    FillRect(dc, &right_zone, zone);
    f.zero = f.box.left + f.w / 8;
    f.sixty = f.box.right - f.w / 8;
    SetBkMode(dc, TRANSPARENT);
    // Drawn before the lines and traces so that the number stays behind them.
    if (g_inrush_summary.test_count > 0) {
        SelectObject(dc, g_inrush_count_font);
        SetTextColor(dc, TEST_NUMBER);
        draw_text(dc, std::to_string(g_inrush_summary.test_count), g_inrush_geometry.test_count, CENTRED);
    }
    vertical_line(dc, f.zero, f.box.top, f.box.bottom, ZONE_LINE, 2);
    vertical_line(dc, f.sixty, f.box.top, f.box.bottom, ZONE_LINE, 2);
    SelectObject(dc, g_fonts[FONT_AXIS]);
    SetTextColor(dc, BLACK);
    const int axis_y = f.box.bottom + 8;
    text_at(dc, f.box.left, axis_y, "-10");
    text_at(dc, f.zero - 5, axis_y, "0");
    text_at(dc, f.sixty - 5, axis_y, "60");
    text_at(dc, f.box.right - 10, axis_y, "70");
    // Both times are converted before they are subtracted, because the result is negative before
    // the switching. If switch_on_ms is 10000, an elapsed time of 4000 gives -6.0; the unsigned
    // difference would wrap.
    const double seconds = (static_cast<double>(g_inrush_elapsed_ms) -
                            static_cast<double>(g_inrush_cycle.switch_on_ms())) / 1000.0;
    const std::string elapsed = format("Elapsed Time: %0.1lf", seconds);
    text_at(dc, f.box.right / 2 - text_width(dc, elapsed) / 2, axis_y, elapsed);
    // The cursor follows the clock, not the last tick, so any repaint places it correctly. Zero
    // means that no test has been started since the last reset.
    if (g_inrush_test_start_ms != 0) {
        const std::uint64_t since = clock_ms() - g_inrush_test_start_ms;
        // The time is held at the cycle's length, so after the end the cursor rests at the right
        // edge. Multiplying before dividing keeps the fraction: 20000 of 80000 ms at a width of
        // 800 gives 200, where dividing first would give 0.
        f.cursor = static_cast<int>(std::min<std::uint64_t>(since, g_inrush_cycle.length_ms) * f.w /
                                    g_inrush_cycle.length_ms);
    }
    vertical_line(dc, f.box.left + f.cursor, f.box.top, f.box.bottom, CURSOR, 2);
    if (inrush_eval_has_result()) {
        // The evaluation window's words, and the tone every report colours them by.
        static constexpr COLORREF k_tone_text[] = {EXEMPT_TEXT, NOT_EXEMPT_TEXT, INVALID_TEXT};
        const InrushEvalTone tone = inrush_eval_verdict_tone(g_inrush_eval_current, g_inrush_eval_ripple);
        SelectObject(dc, g_fonts[FONT_VERDICT]);
        // The tone is used as an index, so the colours must stand in the order of InrushEvalTone.
        SetTextColor(dc, k_tone_text[static_cast<int>(tone)]);
        text_at(dc, f.zero + 19, f.box.top + 7, inrush_eval_verdict_words(g_inrush_eval_current, g_inrush_eval_ripple));
    }
    // paint_phase_label selects no font of its own and draws with this one.
    SelectObject(dc, g_fonts[FONT_TEXT]);
    if (g_inrush_samples.sample_count > 0) paint_traces(dc, f);
    paint_state(dc);
    SelectObject(dc, g_inrush_average_font);
    SetTextColor(dc, SHOWN_PHASE);
    draw_text(dc, inrush_average_line(), g_inrush_geometry.average, CENTRED);
    paint_dc_blocks(dc);
}

// Returns true only when the rectangles were computed anew, which tells the caller that the fonts
// must be fitted again. It also resets the hint cells, whose texts inrush_paint_grid then writes.
bool inrush_grid_layout(const RECT* grid) {
    if (EqualRect(grid, &g_last_grid)) return false;
    const int width = grid->right - grid->left;
    const int height = grid->bottom - grid->top;
    // A square area counts as portrait. For 24 tests landscape gives 6 columns by 4 rows and
    // portrait 4 by 6.
    const auto& shapes = width > height ? LANDSCAPE : PORTRAIT;
    GridShape shape = shapes[0];
    for (const GridShape& s : shapes) {
        if (s.cells >= INRUSH_TESTS) {
            shape = s;
            break;
        }
    }
    // Whole division: a width of 605 over 6 columns gives cells of 100, and the 5 left over stay
    // unused at the right.
    const int cell_w = width / shape.columns;
    const int cell_h = height / shape.rows;
    for (int i = 0; i < INRUSH_TESTS; ++i) {
        // Tests fill the rows from left to right: with 6 columns, index 7 lands in column 1 of row
        // 1, both counted from 0.
        const int left = grid->left + (i % shape.columns) * cell_w;
        const int top = grid->top + (i / shape.columns) * cell_h;
        // The title takes the upper half and the value the lower, with a gap of 2. A cell 100 high
        // from top 0 has its title from 0 to 49 and its value from 51 to 100.
        g_title_rects[i] = RECT{left, top, left + cell_w, top + cell_h / 2 - 1};
        g_value_rects[i] = RECT{left + 2, g_title_rects[i].bottom + 2, left + cell_w - 2, top + cell_h};
        const auto to_client = [](RECT r) {
            OffsetRect(&r, 0, INRUSH_CONTROL_BAND);
            return r;
        };
        // Title cells fill the first INRUSH_TESTS entries and value cells the next; the paint code
        // uses the same offset.
        g_inrush_hint_cells[i] = TextCell{"", false, to_client(g_title_rects[i])};
        g_inrush_hint_cells[INRUSH_TESTS + i] = TextCell{"", false, to_client(g_value_rects[i])};
    }
    g_last_grid = *grid;
    return true;
}

void inrush_grid_fonts(HDC dc) {
    // The fonts belong to this file, so the old pair is freed before each new fitting; otherwise
    // every resize would leave two behind.
    if (g_title_font) DeleteObject(g_title_font);
    if (g_value_font) DeleteObject(g_value_font);
    // All cells have the same size, so fitting a sample text into the first one settles the font
    // for the rest. This needs the rectangles of the current layout.
    g_title_font = create_fitting_font(dc, nullptr, "Test 24", &g_title_rects[0], -6, false, FONT_FACE);
    g_value_font = create_fitting_font(dc, nullptr, " -8.8888 mVAr ", &g_value_rects[0], -2, false, FONT_FACE);
}

namespace {

// What a test's cell stands for. Only a test run has a value, so only such a one is ranked highest
// or lowest; the test running, or run last until the next starts, is the active one from the first.
enum class TestCellRole { active, highest, lowest, contributing, not_run };
struct TestCellLook {
    COLORREF fill;
    const char* hint;
};
// Indexed by TestCellRole, so the rows must follow the order of its members. The last two share a
// fill and differ in their hint.
constexpr TestCellLook k_test_cell_looks[] = {
    {ACTIVE_CELL, "The active test"},
    {HIGHEST_CELL, "The maximum result so far, this is excluded from the average"},
    {LOWEST_CELL, "The minimum result so far, this is excluded from the average"},
    {BLACK, "This test is contributing towards the average"},
    {BLACK, "This test has not been run yet"},
};
// Has the same five decimal places as the text that percent makes.
constexpr const char* NO_TEST_VALUE = "-.----- %";

TestCellRole test_cell_role(int i) {
    const InrushSummary& s = g_inrush_summary;
    const int p = g_inrush_shown_phase;
    // The order of these checks matters. The summary's highest and lowest marks are plain indices,
    // so tests not yet run are ruled out before a mark is compared.
    if (i >= s.test_count) return TestCellRole::not_run;
    // With a count of 5, index 4 is active, even if it also holds a mark. After the last test
    // g_inrush_ended_test becomes -1, so that test too shows its rank.
    if (i == s.test_count - 1 && g_inrush_ended_test != -1) return TestCellRole::active;
    // When one test holds both marks, it is shown as the highest.
    if (i == s.highest_test[p]) return TestCellRole::highest;
    if (i == s.lowest_test[p]) return TestCellRole::lowest;
    return TestCellRole::contributing;
}

// The switching under way has had no sample yet: its cell has no value to show, not a zero.
bool switching_awaits_first_sample() {
    // Once the measurement has ended without a sample this is false, and the cell shows the value
    // kept in the summary.
    return g_inrush_test_start_ms != 0 && g_inrush_samples.measure_end_ms == 0 && g_inrush_samples.sample_count == 0;
}

} // namespace

void inrush_paint_grid(HDC dc, const RECT* grid) {
    // The fonts are fitted to the rectangles, so the layout has to come first.
    if (inrush_grid_layout(grid)) inrush_grid_fonts(dc);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, g_title_font);
    SetTextColor(dc, BLACK);
    for (int i = 0; i < INRUSH_TESTS; ++i) draw_text(dc, "Test " + std::to_string(i + 1), g_title_rects[i], CENTRED);
    SelectObject(dc, g_value_font);
    for (int i = 0; i < INRUSH_TESTS; ++i) {
        const TestCellRole role = test_cell_role(i);
        const TestCellLook& look = k_test_cell_looks[static_cast<int>(role)];
        fill(dc, g_value_rects[i], look.fill);
        const bool awaiting = role == TestCellRole::active && switching_awaits_first_sample();
        const bool valued = role != TestCellRole::not_run && !awaiting;
        const std::string text = valued ? percent(g_inrush_summary.dmax[g_inrush_shown_phase][i]) : NO_TEST_VALUE;
        // The active cell is filled in light yellow, on which the yellow value text could not be
        // read.
        SetTextColor(dc, role == TestCellRole::active ? BLACK : VALUE_TEXT);
        draw_text(dc, text, g_value_rects[i], CENTRED);
        // A test's role changes as the series goes on, so the hint is written again at each paint.
        TextCell& value_cell = g_inrush_hint_cells[INRUSH_TESTS + i];
        value_cell.text = look.hint;
        value_cell.active = true;
    }
}
