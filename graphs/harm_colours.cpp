// The bar palette, the status-word mapping and the legend.
#include "graphs/harm_colours.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/startup.h"
#include "app/ui_fonts.h"
#include "app/ui_text.h"
#include "graphs/harm_graph_state.h"
#include "wizard/test_kinds.h"

// Maps harmonic status words to pairs of bar colours and paints the legend that explains those
// colours. Both status functions return two family indices, which select rows of this palette, and
// the legend draws one swatch per listed row in the normal shade. Status codes with no mapping
// fall back to the plain pair, in some cases after a message box. The status table and the legend
// lists hold raw row numbers, so reordering rows here changes what both show.
const COLORREF g_harm_bar_colours[HCF_COUNT][HARM_SHADES] = {
    {RGB(0, 100, 0), RGB(0, 180, 0), RGB(0, 205, 0), RGB(0, 225, 0)},
    {RGB(60, 60, 180), RGB(75, 75, 200), RGB(85, 85, 210), RGB(100, 100, 255)},
    {RGB(100, 100, 0), RGB(180, 180, 0), RGB(205, 205, 0), RGB(255, 255, 0)},
    {RGB(180, 0, 0), RGB(200, 0, 0), RGB(210, 0, 0), RGB(255, 0, 0)},
    {RGB(150, 80, 0), RGB(180, 100, 0), RGB(190, 130, 0), RGB(255, 138, 0)},
    {RGB(0, 80, 80), RGB(0, 120, 120), RGB(0, 150, 150), RGB(0, 180, 180)},
    {RGB(80, 0, 80), RGB(120, 0, 120), RGB(150, 0, 150), RGB(180, 0, 180)},
    {RGB(60, 60, 60), RGB(100, 100, 100), RGB(140, 140, 140), RGB(180, 180, 180)},
    {RGB(100, 100, 180), RGB(120, 120, 200), RGB(140, 140, 210), RGB(160, 160, 255)},
};

namespace {

struct StatusFamilies {
    int status;
    HarmBarFamilies families;
};

// The result status words the analyser and the evaluation give.
constexpr StatusFamilies k_status_families[] = {
    {0, {0, 1}}, {1, {0, 1}}, {3, {0, 3}}, {5, {4, 1}}, {7, {4, 3}}, {9, {0, 5}}, {17, {6, 1}}, {19, {6, 3}},
};

constexpr HarmBarFamilies k_plain = {HCF_CURRENT, HCF_PEAK};

constexpr UINT LEGEND_TEXT_IEC = 955;
constexpr UINT LEGEND_TEXT_ABOVE_16A = 1440;
constexpr int LEGEND_SWATCH = 14;
constexpr int LEGEND_TEXT_OFFSET = 24;
constexpr int LEGEND_LINE = 16;

// Shows only the low eight bits, highest first, so 11 prints as 0|0|0|0|1|0|1|1. The box is modal
// and holds up the caller until it is dismissed.
void warn_unknown_status(const char* what, int status, int order) {
    char text[256];
    auto bit = [status](int b) { return (status >> b) & 1; };
    std::snprintf(text, sizeof text,
                  "Unknown %s Status on Harmonic %d\n\t|-|-|-|P|S|A|M|T|\ncode:\t|%d|%d|%d|%d|%d|%d|%d|%d|", what,
                  order, bit(7), bit(6), bit(5), bit(4), bit(3), bit(2), bit(1), bit(0));
    MessageBoxA(nullptr, text, app_title(), MB_OK | MB_ICONWARNING);
}

} // namespace

HarmBarFamilies harm_status_families(int status, int order, bool warn_always) {
    for (const StatusFamilies& entry : k_status_families)
        if (entry.status == status) return entry.families;
    // An unlisted even status, such as 2, passes silently unless warn_always is set; an odd one
    // warns either way.
    if (warn_always || (status & 0x01)) warn_unknown_status("Result", status, order);
    return k_plain;
}

// Accepts fewer codes than the result mapping: 5 is listed there but warns here and gets the plain
// pair.
HarmBarFamilies harm_source_status_families(int status, int order) {
    if (status == 0 || status == 1) return k_plain;
    if (status == 3) return {HCF_CURRENT, HCF_FAIL_PEAK};
    warn_unknown_status("Source", status, order);
    return k_plain;
}

void harm_legend_paint(HDC dc, double y, double left, double right, bool compact, int mode) {
    static constexpr int k_full[] = {0, 1, 2, 8, 3, 4, 5, 6, 7};
    static constexpr int k_short[] = {0, 1, 3, 4, 5, 6, 7};
    const int per_row = compact ? 10 : 5;
    const double spacing = (right - left) / per_row;

    HGDIOBJ old_font = SelectObject(dc, g_fonts[0]);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = GetCurrentObject(dc, OBJ_BRUSH);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));

    const bool above_16a = kind_is_above_16a(g_test_kind);
    const bool results = mode == HGM_RESULTS;
    // Families 2 and 8 are dropped only in the compact layout; the full layout lists all nine.
    const bool short_list = compact && (results || (!above_16a && mode == HGM_SOURCE));
    const int* list = short_list ? k_short : k_full;
    const int count = short_list ? static_cast<int>(std::size(k_short)) : static_cast<int>(std::size(k_full));
    const UINT first_text = above_16a ? LEGEND_TEXT_ABOVE_16A : LEGEND_TEXT_IEC;

    for (int i = 0; i < count; ++i) {
        const int family = list[i];
        const int x = static_cast<int>(left + (i % per_row) * spacing);
        // There are at most two rows: nine entries at five per row put i = 6 in the second column,
        // 16 pixels down.
        const int line_y = static_cast<int>(i < per_row ? y : y + LEGEND_LINE);
        HBRUSH swatch = CreateSolidBrush(g_harm_bar_colours[family][HARM_NORMAL_SHADE]);
        SelectObject(dc, swatch);
        Rectangle(dc, x, line_y, x + LEGEND_SWATCH, line_y + LEGEND_SWATCH);
        // The swatch must be deselected first, as GDI will not delete a brush still selected into
        // a device context.
        SelectObject(dc, old_brush);
        DeleteObject(swatch);
        // Indexed by family, not by list position, so texts stay matched to colours when the list
        // skips or reorders families.
        const char* text = g_ui_text[first_text + static_cast<UINT>(family)];
        TextOutA(dc, x + LEGEND_TEXT_OFFSET, line_y, text, static_cast<int>(std::strlen(text)));
    }

    SetTextColor(dc, old_text);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    // The font is shared through g_fonts, so it is only deselected; the pen was created here and
    // is deleted.
    SelectObject(dc, old_font);
}
