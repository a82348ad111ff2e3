// SaveAs: the in-memory workbook written as .xlsx through libxlsxwriter, with every property the
// model holds.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/automation/server.h"
#include "platform/automation/xlsx_library.h"

namespace automation {
namespace {

// The application's colours are R + 256 G + 65536 B; libxlsxwriter takes 0xRRGGBB, and 0 there
// means "unset", so black has its own value.
lxw_color_t rgb(std::uint32_t colour) {
    const std::uint32_t r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
    const lxw_color_t value = r << 16 | g << 8 | b;
    return value == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : value;
}

std::uint8_t border_kind(const Edge& e) {
    if (e.style == 0 && e.weight == 0) return LXW_BORDER_NONE;
    const bool heavy = e.weight == xl::kMedium || e.weight == xl::kThick;
    switch (e.style) {
    case xl::kLineStyleNone: return LXW_BORDER_NONE;
    case xl::kDash: return heavy ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
    case xl::kDot: return LXW_BORDER_DOTTED;
    case xl::kDouble: return LXW_BORDER_DOUBLE;
    case xl::kDashDot: return heavy ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;
    case xl::kDashDotDot: return heavy ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
    case xl::kSlantDashDot: return LXW_BORDER_SLANT_DASH_DOT;
    default: break;  // continuous, or a weight alone
    }
    switch (e.weight) {
    case xl::kHairline: return LXW_BORDER_HAIR;
    case xl::kMedium: return LXW_BORDER_MEDIUM;
    case xl::kThick: return LXW_BORDER_THICK;
    default: return LXW_BORDER_THIN;
    }
}

std::uint8_t horizontal_kind(int v) {
    switch (v) {
    case xl::kLeft: return LXW_ALIGN_LEFT;
    case xl::kCenter: return LXW_ALIGN_CENTER;
    case xl::kRight: return LXW_ALIGN_RIGHT;
    case xl::kFill: return LXW_ALIGN_FILL;
    case xl::kJustify: return LXW_ALIGN_JUSTIFY;
    default: return LXW_ALIGN_NONE;
    }
}

std::uint8_t vertical_kind(int v) {
    switch (v) {
    case xl::kTop: return LXW_ALIGN_VERTICAL_TOP;
    case xl::kCenter: return LXW_ALIGN_VERTICAL_CENTER;
    case xl::kJustify: return LXW_ALIGN_VERTICAL_JUSTIFY;
    default: return LXW_ALIGN_NONE;  // bottom, the default
    }
}

std::string style_key(const CellStyle& s) {
    std::string key = s.number_format;
    key += '|';
    key += std::to_string(s.bold) + ',' + std::to_string(s.font_size) + ',' +
           (s.font_colour ? std::to_string(*s.font_colour) : "-") + ',' +
           (s.fill_colour ? std::to_string(*s.fill_colour) : "-") + ',' + std::to_string(s.horizontal) + ',' +
           std::to_string(s.vertical) + ',' + std::to_string(s.wrap) + ',' + std::to_string(s.shrink);
    for (const Edge& e : s.edges) key += ',' + std::to_string(e.style) + '/' + std::to_string(e.weight);
    return key;
}

// One libxlsxwriter format per distinct cell style.
class Formats {
public:
    Formats(const XlsxFunctions& lib, lxw_workbook* book) : lib_(lib), book_(book) {}

    lxw_format* of(const CellStyle& s) {
        if (s == CellStyle{}) return nullptr;
        const std::string key = style_key(s);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        lxw_format* f = lib_.workbook_add_format(book_);
        if (!s.number_format.empty()) lib_.format_set_num_format(f, s.number_format.c_str());
        if (s.bold) lib_.format_set_bold(f);
        if (s.font_size > 0) lib_.format_set_font_size(f, s.font_size);
        if (s.font_colour) lib_.format_set_font_color(f, rgb(*s.font_colour));
        if (s.fill_colour) {
            lib_.format_set_pattern(f, LXW_PATTERN_SOLID);
            lib_.format_set_bg_color(f, rgb(*s.fill_colour));
        }
        if (const std::uint8_t h = horizontal_kind(s.horizontal)) lib_.format_set_align(f, h);
        if (const std::uint8_t v = vertical_kind(s.vertical)) lib_.format_set_align(f, v);
        if (s.wrap) lib_.format_set_text_wrap(f);
        if (s.shrink) lib_.format_set_shrink(f);
        lib_.format_set_left(f, border_kind(s.edges[kLeftEdge]));
        lib_.format_set_top(f, border_kind(s.edges[kTopEdge]));
        lib_.format_set_bottom(f, border_kind(s.edges[kBottomEdge]));
        lib_.format_set_right(f, border_kind(s.edges[kRightEdge]));
        cache_.emplace(key, f);
        return f;
    }

private:
    const XlsxFunctions& lib_;
    lxw_workbook* book_;
    std::map<std::string, lxw_format*> cache_;
};

void write_cell(const XlsxFunctions& lib, lxw_worksheet* ws, int row, int column, const Cell& cell, lxw_format* format) {
    const lxw_row_t r = static_cast<lxw_row_t>(row - 1);
    const lxw_col_t c = static_cast<lxw_col_t>(column - 1);
    switch (cell.kind) {
    case Cell::Kind::number: lib.worksheet_write_number(ws, r, c, cell.number, format); break;
    case Cell::Kind::text: lib.worksheet_write_string(ws, r, c, cell.text.c_str(), format); break;
    case Cell::Kind::blank:
        if (format) lib.worksheet_write_blank(ws, r, c, format);
        break;
    }
}

// Left/Top in points become an anchor cell and a pixel offset inside it.
void anchor(const Sheet& sheet, double left, double top, int& column, int& x, int& row, int& y) {
    int px = static_cast<int>(std::lround(left * 4 / 3));
    column = 1;
    while (column < xl::kMaxColumn && px >= sheet.column_pixels_at(column) && sheet.column_pixels_at(column) > 0) {
        px -= sheet.column_pixels_at(column);
        ++column;
    }
    x = px;
    int py = static_cast<int>(std::lround(top * 4 / 3));
    row = 1;
    while (row < xl::kMaxRow) {
        const int h = static_cast<int>(std::lround(sheet.row_points_at(row) * 4 / 3));
        if (h <= 0 || py < h) break;
        py -= h;
        ++row;
    }
    y = py;
}

// The manual breaks, each before the first row or column of its page (the library counts from 0
// and ends its lists with a 0, which is never a break).
void write_page_breaks(const XlsxFunctions& lib, lxw_worksheet* ws, const Sheet& sheet) {
    if (!sheet.row_breaks.empty()) {
        std::vector<lxw_row_t> rows;
        for (const int row : sheet.row_breaks) rows.push_back(static_cast<lxw_row_t>(row - 1));
        rows.push_back(0);
        lib.worksheet_set_h_pagebreaks(ws, rows.data());
    }
    if (!sheet.column_breaks.empty()) {
        std::vector<lxw_col_t> columns;
        for (const int column : sheet.column_breaks) columns.push_back(static_cast<lxw_col_t>(column - 1));
        columns.push_back(0);
        lib.worksheet_set_v_pagebreaks(ws, columns.data());
    }
}

void write_sheet(const XlsxFunctions& lib, lxw_worksheet* ws, const Sheet& sheet, Formats& formats) {
    std::vector<std::pair<int, double>> widths(sheet.column_widths.begin(), sheet.column_widths.end());
    std::sort(widths.begin(), widths.end());
    for (const auto& [column, width] : widths) {
        lxw_row_col_options hidden = {1, 0, 0};
        const lxw_col_t c = static_cast<lxw_col_t>(column - 1);
        lib.worksheet_set_column_opt(ws, c, c, width, nullptr, width == 0 ? &hidden : nullptr);
    }
    std::vector<std::pair<int, double>> heights(sheet.row_heights.begin(), sheet.row_heights.end());
    std::sort(heights.begin(), heights.end());
    for (const auto& [row, height] : heights) lib.worksheet_set_row(ws, static_cast<lxw_row_t>(row - 1), height, nullptr);

    for (const Area& m : sheet.merges) {
        const Cell* first = sheet.find(m.first_row, m.first_column);
        lib.worksheet_merge_range(ws, m.first_row - 1, m.first_column - 1, m.last_row - 1, m.last_column - 1, "",
                              first ? formats.of(first->style) : nullptr);
    }
    std::vector<std::uint64_t> keys;
    keys.reserve(sheet.cells.size());
    for (const auto& entry : sheet.cells) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    for (std::uint64_t key : keys) {
        const Cell& cell = sheet.cells.at(key);
        const int row = static_cast<int>(key >> 16), column = static_cast<int>(key & 0xFFFF);
        lxw_format* format = formats.of(cell.style);
        // Inside a merged area every cell keeps its own style (the area's frame lives on them).
        const bool merged = std::any_of(sheet.merges.begin(), sheet.merges.end(),
                                        [&](const Area& m) { return m.contains(row, column); });
        if (merged && cell.kind == Cell::Kind::blank) {
            lib.worksheet_write_blank(ws, row - 1, column - 1, format);
            continue;
        }
        write_cell(lib, ws, row, column, cell, format);
    }

    for (const Picture& p : sheet.pictures) {
        int column = 1, x = 0, row = 1, y = 0;
        anchor(sheet, p.left, p.top, column, x, row, y);
        lxw_image_options options = {};
        options.x_offset = x;
        options.y_offset = y;
        options.x_scale = p.width * 4 / 3 / p.pixel_width;
        options.y_scale = p.height * 4 / 3 / p.pixel_height;
        lib.worksheet_insert_image_buffer_opt(ws, row - 1, column - 1, p.png.data(), p.png.size(), &options);
    }
    if (sheet.page_view) lib.worksheet_set_page_view(ws);
    if (sheet.paper_size) lib.worksheet_set_paper(ws, static_cast<std::uint8_t>(sheet.paper_size));
    if (sheet.print_zoom == 0)
        lib.worksheet_fit_to_pages(ws, static_cast<std::uint16_t>(sheet.fit_wide), static_cast<std::uint16_t>(sheet.fit_tall));
    else if (sheet.print_zoom != xl::kFullSize)
        lib.worksheet_set_print_scale(ws, static_cast<std::uint16_t>(sheet.print_zoom));
    write_page_breaks(lib, ws, sheet);
    if (sheet.protected_sheet) lib.worksheet_protect(ws, sheet.password.empty() ? nullptr : sheet.password.c_str(), nullptr);
}

// A name beside `path` for the file being written, so a save that fails part way never leaves a
// half-written workbook under the real name, nor spoils one saved there before.
std::string partial_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path p(path);
    const std::string name = "." + p.filename().string() + ".partial-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter++);
    return (p.parent_path() / name).string();
}

// A workbook marked final carries what the spreadsheet application writes with the mark: the
// mark itself and the document status "Final".
bool mark_final(const XlsxFunctions& lib, lxw_workbook* out) {
    lxw_doc_properties properties = {};
    char status[] = "Final";
    properties.status = status;
    return lib.workbook_set_custom_property_boolean(out, "_MarkAsFinal", LXW_TRUE) == LXW_NO_ERROR &&
           lib.workbook_set_properties(out, &properties) == LXW_NO_ERROR;
}

bool write_workbook(const XlsxFunctions& lib, const Workbook& book, const std::string& path) {
    lxw_workbook* out = lib.workbook_new(path.c_str());
    if (!out) return false;
    Formats formats(lib, out);
    for (const std::shared_ptr<Sheet>& sheet : book.sheets) {
        lxw_worksheet* ws = lib.workbook_add_worksheet(out, sheet->name.c_str());
        if (!ws) {
            lib.workbook_close(out);
            return false;
        }
        write_sheet(lib, ws, *sheet, formats);
        if (sheet == book.active) lib.worksheet_activate(ws);
    }
    const bool marked = !book.final_mark || mark_final(lib, out);
    return lib.workbook_close(out) == LXW_NO_ERROR && marked;
}

} // namespace

bool write_xlsx(const Workbook& book, const std::string& path) {
    XlsxFunctions lib;
    if (!xlsx_library(lib)) return false;
    const std::string partial = partial_name(path);
    if (write_workbook(lib, book, partial) && std::rename(partial.c_str(), path.c_str()) == 0) return true;
    std::remove(partial.c_str());
    return false;
}

} // namespace automation
