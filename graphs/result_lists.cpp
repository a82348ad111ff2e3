// The result list views: columns of the two flicker lists, and the custom drawing that colours
// flicker readings by their limits and the harmonics Difference table by its repeatability margin.
#include "graphs/result_lists.h"

#include <cstdio>
#include <cstdlib>

#include "app/window_utils.h"
#include "graphs/harm_graph_state.h"
#include "testrun/flicker_limits.h"
#include "testrun/flicker_verdicts.h"
#include "testrun/supply_rule.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

constexpr COLORREF k_pass = RGB(100, 255, 100);
constexpr COLORREF k_warning = RGB(255, 200, 50);
constexpr COLORREF k_fail = RGB(255, 100, 100);
constexpr COLORREF k_margin_half = RGB(120, 255, 120);
constexpr COLORREF k_margin_quarter = RGB(250, 250, 50);
constexpr COLORREF k_margin_zero = RGB(250, 150, 30);
constexpr COLORREF k_between_allowances = RGB(255, 190, 190);
constexpr COLORREF k_over_allowance = RGB(255, 120, 120);
constexpr COLORREF k_not_applicable = RGB(112, 48, 160);
constexpr COLORREF k_black = RGB(0, 0, 0);
constexpr COLORREF k_white = RGB(255, 255, 255);
constexpr int CLASS_D_FRIDGE = 8;
// Columns of the flicker data list.
constexpr int VRMS_COLUMN = 4;
constexpr int PST_COLUMN = 8;
constexpr int PLT_COLUMN = 9;
constexpr int TEXT_CHARS = 63;

struct Column {
    const char* name;
    const char* unit;
    double divisor;  // of the usable width
};

constexpr Column k_data_columns[] = {
    {"Data No.", nullptr, 16.8}, {"Phase", nullptr, 21.0}, {"Time", nullptr, 10.5}, {"Frequency", "Hz", 11.2},
    {"Vrms", "V", 14.0},         {"Pinst", nullptr, 14},   {"Pinst max", nullptr, 14}, {"PST0", nullptr, 14},
    {"PST", nullptr, 14},        {"PLT", nullptr, 14},     {"D", nullptr, 14},        {"Dmax", "%", 14.0},
    {"Dc", "%", 14.0},           {"Tmax", "s", 14.0},
};
constexpr const char* k_result_columns[] = {"#", "PHASE", "STATUS", "PST", "PLT"};

// The list's client width less a vertical scroll bar.
int usable_width(HWND list) {
    RECT client{};
    GetClientRect(list, &client);
    return client.right - client.left - GetSystemMetrics(SM_CXVSCROLL);
}

std::string cell_text(HWND list, int row, int column) {
    char text[TEXT_CHARS + 1] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

double cell_number(HWND list, int row, int column) { return std::atof(cell_text(list, row, column).c_str()); }

// The band of a flicker reading: pass up to the first bound, warning up to the second, else fail.
COLORREF band(double value, double pass_bound, double warning_bound) {
    return value <= pass_bound ? k_pass : value <= warning_bound ? k_warning : k_fail;
}

bool earlier_edition_kind() {
    const int k = g_test_kind;
    return k == 2 || k == 10 || k == 11 || k == 13 || k == 14;
}

// The band colour of a flicker data cell, or CLR_NONE for a cell left plain: a Pst or Plt the
// analyser had not given when the row's reading was taken is no result to judge.
COLORREF flicker_cell_colour(int column, double value, const FlickerResultsGiven& given) {
    const double dmax_limit = flicker_dmax_limit();
    const bool dc_judged = dmax_limit != 0.0 || earlier_edition_kind();
    switch (column) {
    case PST_COLUMN:
        return given.pst && g_flicker_settings.IgnorePST != SETTING_TICKED ? band(value, 0.9, 1.0) : CLR_NONE;
    case PLT_COLUMN:
        return given.plt && g_flicker_settings.IgnorePLT != SETTING_TICKED ? band(value, 0.55, 0.65) : CLR_NONE;
    case 11: return dmax_limit != 0.0 ? band(value, dmax_limit - 1, dmax_limit) : CLR_NONE;
    case 12: return dc_judged ? band(value, 2.3, 3.3) : CLR_NONE;
    case 13: return dc_judged ? band(value, 0.4, 0.5) : CLR_NONE;
    default: return CLR_NONE;
    }
}

// The stages both lists share; a subitem prepaint goes to paint_subitem.
template <typename Paint>
LRESULT custom_draw(LPARAM notification, Paint paint_subitem) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(notification);
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: return paint_subitem(draw);
    default: return CDRF_DODEFAULT;
    }
}

} // namespace

void list_insert_column(HWND list, int index, const char* text, int width) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = const_cast<char*>(text);
    column.iSubItem = index;
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

void results_list_columns14(HWND list) {
    const int w = usable_width(list);
    int index = 0;
    for (const Column& c : k_data_columns) {
        char header[64];
        if (c.unit) std::snprintf(header, sizeof header, "%s (%s)", c.name, c.unit);
        else std::snprintf(header, sizeof header, "%s", c.name);
        list_insert_column(list, index, header, static_cast<int>(w / c.divisor));
        ++index;
    }
}

void results_list_columns5(HWND list) {
    const int w = usable_width(list);
    for (int i = 0; i < 5; ++i) list_insert_column(list, i, k_result_columns[i], w / 5);
}

LRESULT results_list_customdraw(LPARAM notification) {
    return custom_draw(notification, [](NMLVCUSTOMDRAW* draw) -> LRESULT {
        const int column = draw->iSubItem;
        const int row = static_cast<int>(draw->nmcd.dwItemSpec);
        HWND list = draw->nmcd.hdr.hwndFrom;
        // Each row keeps the Pst period its reading was taken in.
        const FlickerResultsGiven given = flicker_reading_results_given(listview_get_item_param(list, row));
        COLORREF colour = flicker_cell_colour(column, cell_number(list, row, column), given);
        // A reading taken without a supply measured nothing to judge: its cells stay plain.
        if (colour != CLR_NONE && !supply_volts_measured(cell_number(list, row, VRMS_COLUMN))) colour = CLR_NONE;
        draw->clrText = k_black;
        draw->clrTextBk = colour == CLR_NONE ? k_white : colour;
        return CDRF_NEWFONT;
    });
}

void difference_margin_colour(HWND list, int row, NMLVCUSTOMDRAW* draw) {
    if (cell_text(list, row, 8) == "N/A") {
        draw->clrText = k_white;
        draw->clrTextBk = k_not_applicable;
        return;
    }
    const double a = cell_number(list, row, 6);
    const double m = a - cell_number(list, row, 7);
    draw->clrText = k_black;
    if (a == 0.0 || m >= a / 2) draw->clrTextBk = k_margin_half;
    else if (m >= a / 4) draw->clrTextBk = k_margin_quarter;
    else if (m >= 0) draw->clrTextBk = k_margin_zero;
    else draw->clrTextBk = k_over_allowance;
}

void difference_margin_colour_fridge(HWND list, int row, NMLVCUSTOMDRAW* draw) {
    if (cell_text(list, row, 9) == "N/A") {
        draw->clrText = k_white;
        draw->clrTextBk = k_not_applicable;
        return;
    }
    const double a1 = cell_number(list, row, 6);
    const double a2 = cell_number(list, row, 7);
    const double d = cell_number(list, row, 8);
    const double m1 = a1 - d;
    const double m2 = a2 - d;
    draw->clrText = k_black;
    if ((a1 == 0.0 && a2 == 0.0) || m1 >= a1 / 2) draw->clrTextBk = k_margin_half;
    else if (m1 >= a1 / 4) draw->clrTextBk = k_margin_quarter;
    else if (m1 >= 0) draw->clrTextBk = k_margin_zero;
    else if (m2 >= 0) draw->clrTextBk = k_between_allowances;
    else draw->clrTextBk = k_over_allowance;
}

LRESULT results_list_customdraw_difference(LPARAM notification) {
    if (g_harm_table_mode != HTM_DIFFERENCE) return CDRF_DODEFAULT;
    return custom_draw(notification, [](NMLVCUSTOMDRAW* draw) -> LRESULT {
        HWND list = draw->nmcd.hdr.hwndFrom;
        const int row = static_cast<int>(draw->nmcd.dwItemSpec);
        const bool fridge = g_harmonics_settings.Class == CLASS_D_FRIDGE;
        if (fridge && draw->iSubItem == 8) {
            difference_margin_colour_fridge(list, row, draw);
        } else if (!fridge && draw->iSubItem == 7) {
            difference_margin_colour(list, row, draw);
        } else {
            draw->clrText = k_black;
            draw->clrTextBk = k_white;
        }
        return CDRF_NEWFONT;
    });
}
